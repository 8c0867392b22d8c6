#pragma once

#include <string>

namespace norvik {

// Whether the folder is the product's own program folder, the one place the install may empty:
// a real folder (not a link) whose own name holds the product's folder name, holding the
// product's "uninstall.exe" and an "uninstall.exe.bin" whose setup header names that product,
// and neither "/" nor a home folder nor a folder above one.
bool IsOwnProgramFolder(const std::string& folder, const std::string& productFolderName);

// Empties the old program folder when it is the product's own (its links removed as links,
// never followed). Any other folder the user may have typed keeps everything in it, and the new
// files are extracted among them. Returns whether the folder was emptied.
bool EmptyOwnProgramFolder(const std::wstring& folder, const std::string& productFolderName);

}  // namespace norvik
