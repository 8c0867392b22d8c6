#!/bin/sh
# The demo product's uninstaller ("uninstall.exe"): removes the program folder it sits in.
# " /SILENT" asks for no questions; this one asks none anyway.
folder=$(dirname "$(readlink -f "$0")")
if [ ! -f "$folder/uninstall.exe.bin" ]; then
    echo "uninstall.exe: $folder is not an installed program folder" >&2
    exit 1
fi
rm -rf -- "$folder"
