#!/usr/bin/env bash
# Proof on a clean system: makes a minimal Debian 12 tree with debootstrap from the package source
# apt already uses, adds only the runtime libraries the setup links (GTK 3, libcurl) and Xvfb, no
# 7-Zip, and runs the demo install in it: the demo setup inside the tree (chroot) on the tree's own
# Xvfb, its mirror farm outside on loopback. The last line reads
#   clean-system: installed=<yes|no> missing=<what the tree lacked that the setup needed, or nothing>
# Usage: tools/try-clean-system.sh [work-folder]   (as root; default work folder build/clean-system,
# removed at the end; mirrors on NORVIK_FARM_SUBNET, 127.0.0 by default). Not part of CI: it
# fetches a Debian base and the packages and takes a few minutes (README, "Proof on a clean
# system").
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
build=build
subnet=${NORVIK_FARM_SUBNET:-127.0.0}
work=${1:-$build/clean-system}
tree=$work/tree
runtime_packages=(libgtk-3-0 libcurl4 xvfb)
inside=/srv/norvik-try
log_inside="root/Documents/Norvik Zentaro Downloader/Log/install.log"
key_inside="var/lib/norvik-setup/registry/SOFTWARE/Microsoft/Windows/CurrentVersion/Uninstall/Norvik Zentaro Downloader/.values"

say() { echo "try-clean-system: $*"; }
fail() {
    echo "try-clean-system: $*" >&2
    exit 1
}
[ "$(id -u)" -eq 0 ] || fail "needs root (debootstrap, chroot, the mirrors' ports 80 and 443)."
started=$(date +%s)
elapsed() { echo $(($(date +%s) - started)); }

# The Debian sources apt uses for bookworm, as "URI suite" lines, from one-line and deb822 files.
apt_sources() {
    local file
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
        [ -f "$file" ] || continue
        awk '$1 == "deb" { i = 2; if ($2 ~ /^\[/) { while ($i !~ /\]$/) i++; i++ }
                           if ($(i + 1) ~ /^bookworm/) print $i, $(i + 1) }' "$file"
    done
    for file in /etc/apt/sources.list.d/*.sources; do
        [ -f "$file" ] || continue
        awk 'BEGIN { RS = ""; FS = "\n" }
             { types = uris = suites = ""
               for (n = 1; n <= NF; n++) {
                   if ($n ~ /^Types:/) types = $n
                   if ($n ~ /^URIs:/) { uris = $n; sub(/^URIs:[ \t]*/, "", uris) }
                   if ($n ~ /^Suites:/) { suites = $n; sub(/^Suites:[ \t]*/, "", suites) }
               }
               if (types !~ /deb( |$)/) next
               split(uris, u, " "); split(suites, s, " ")
               for (i in u) for (j in s) if (s[j] ~ /^bookworm/) print u[i], s[j] }' "$file"
    done
}
mapfile -t sources < <(apt_sources | sort -u)
mirror=$(printf '%s\n' "${sources[@]}" | awk '$2 == "bookworm" { print $1; exit }')
[ -n "$mirror" ] || fail "apt has no Debian 12 (bookworm) source to make the tree from."

mounted=
farm_state=$work/farm
farm_started=
xvfb_pid=
setup_pid=
clean_up() {
    trap - EXIT INT TERM
    [ -z "$setup_pid" ] || { kill -TERM "$setup_pid" 2>/dev/null && wait "$setup_pid" 2>/dev/null; } || true
    [ -z "$xvfb_pid" ] || { kill -TERM "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null; } || true
    [ -z "$farm_started" ] || python3 tools/mirror-farm/farm.py stop --state "$farm_state" >/dev/null ||
        echo "try-clean-system: the mirror farm did not stop cleanly (see $farm_state)" >&2
    [ -z "$mounted" ] || umount "$tree/proc" || umount -l "$tree/proc" || true
    # Nothing of the machine may be mounted in the tree when it goes.
    if grep -q " $(realpath -m "$tree")/" /proc/mounts; then
        echo "try-clean-system: something is still mounted in $tree; it is kept." >&2
    else
        rm -rf "$work"
    fi
}
trap clean_up EXIT
trap 'echo "try-clean-system: interrupted" >&2; exit 130' INT TERM

command -v debootstrap >/dev/null || {
    say "installing debootstrap"
    apt-get install -y -q --no-install-recommends -o DPkg::Lock::Timeout=600 debootstrap >/dev/null
}
NORVIK_BUILD_TARGETS="norvik-setup-demo" tools/build.sh "$build" \
    -DNORVIK_CA_BUNDLE="$repo/$build/test-ca/ca.pem" -DNORVIK_DEMO_FARM_SUBNET="$subnet" >/dev/null
ca=$repo/$build/test-ca/ca.pem

rm -rf "$work"
mkdir -p "$work"
built=$(elapsed)
say "making a minimal Debian 12 in $tree from $mirror"
debootstrap --variant=minbase bookworm "$tree" "$mirror" >"$work/debootstrap.log" 2>&1 ||
    fail "debootstrap failed (see $work/debootstrap.log)."
made_tree=$(elapsed)
printf 'deb %s\n' "${sources[@]/%/ main}" >"$tree/etc/apt/sources.list"
mount -t proc proc "$tree/proc"
mounted=yes
say "adding ${runtime_packages[*]} (${made_tree} s so far)"
chroot "$tree" env DEBIAN_FRONTEND=noninteractive apt-get update -q >"$work/packages.log" 2>&1 &&
    chroot "$tree" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q \
        --no-install-recommends "${runtime_packages[@]}" >>"$work/packages.log" 2>&1 ||
    fail "the packages did not install (see $work/packages.log)."
chroot "$tree" apt-get clean
added=$(elapsed)
# From here on nothing in the tree looks a name up outside the machine.
echo "# no name service: the demo's lookups stay on the machine" >"$tree/etc/resolv.conf"

seven_zip=$(chroot "$tree" sh -c 'ls /usr/bin/7z /usr/bin/7zz /usr/bin/7za /usr/lib/p7zip 2>/dev/null' || true)
[ -z "$seven_zip" ] || fail "the tree has a 7-Zip of its own ($seven_zip): no proof then."
cat >"$work/farm.json" <<JSON
{
  "file": "$repo/$build/demo/NorvikZentaroDownloader_x86.exe",
  "mirrors": [
    {"address": "$subnet.2"}, {"address": "$subnet.3"}, {"address": "$subnet.4"},
    {"address": "$subnet.5"}, {"address": "$subnet.6"},
    {"address": "$subnet.7", "file": "$repo/$build/demo/cdn.zentaro.example-setup.exe"}
  ]
}
JSON
farm_started=yes
python3 tools/mirror-farm/farm.py start --state "$farm_state" --config "$work/farm.json" \
    --ca "$ca" --owner $$ >/dev/null || fail "the mirror farm did not start (see $farm_state)."

# The demo setup, the farm's test CA where the demo build looks for it, a 3 s countdown.
mkdir -p "$tree$inside" "$tree$(dirname "$ca")" "$tree/root/Documents"
cp "$build/norvik-setup-demo" "$tree$inside/"
cp "$ca" "$tree$ca"
printf '[root]\nsetup_test_countdown=3\n' >"$tree/root/Documents/QixDebugConfig.ini"
missing=()
while read -r library; do
    missing+=("$library")
done < <(chroot "$tree" ldd "$inside/norvik-setup-demo" | awk '/not found/ { print $1 }')

chroot "$tree" Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
    3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start in the tree."
say "the demo setup installs on the tree's Xvfb :$(head -1 "$work/display") ($added s so far)"
chroot "$tree" env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
    DISPLAY=":$(head -1 "$work/display")" GDK_BACKEND=x11 NO_AT_BRIDGE=1 \
    "$inside/norvik-setup-demo" >"$work/setup-output.txt" 2>&1 &
setup_pid=$!
ended=
for _ in $(seq 1800); do
    if grep -qE "Finish\(AfterInstall\)|Install File FAILED|Download Failed. Show retry." \
        "$tree/$log_inside" 2>/dev/null; then
        ended=yes
        break
    fi
    kill -0 "$setup_pid" 2>/dev/null || break
    sleep 0.2
done
sleep 1
log=$(cat "$tree/$log_inside" 2>/dev/null || true)
cp "$tree/$log_inside" "$build/clean-system-install.log" 2>/dev/null || true
kill -TERM "$setup_pid" 2>/dev/null || true
wait "$setup_pid" 2>/dev/null || true
setup_pid=

program_folder=$(sed -n 's/^.*Install Path : //p' <<<"$log" | tail -1)
installed=no
if [[ $log == *"Finish(AfterInstall)"* ]] && [ -n "$program_folder" ] &&
    [ -f "$tree$program_folder/Norvik Zentaro Downloader.exe" ] &&
    [ -f "$tree$program_folder/uninstall.exe" ] && [ -f "$tree/$key_inside" ]; then
    installed=yes
fi
[[ $log != *"7-Zip : none can run here"* ]] || missing+=("7-Zip")
if [ "$installed" = no ] && [ ${#missing[@]} -eq 0 ]; then
    missing+=("unknown${ended:+ (see $build/clean-system-install.log)}${ended:-: the setup never finished}")
fi
say "7-Zip in the tree: none; the setup's log: $(grep -c . <<<"$log") lines; $(elapsed) s before the tree goes" \
    "(build ${built} s, tree $((made_tree - built)) s, packages $((added - made_tree)) s," \
    "install $(($(elapsed) - added)) s)"
missing_text=$(IFS=,; echo "${missing[*]:-nothing}")
echo "clean-system: installed=$installed missing=$missing_text"
[ "$installed" = yes ]
