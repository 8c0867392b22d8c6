#pragma once

#include <string>
#include <vector>

namespace norvik {

// A whole path (starting at '/') of fewer than 260 characters: the only kind of folder a program
// folder is made from or unpacked into.
bool IsMakeableProgramFolder(const std::wstring& folder);

// Makes the program folder and every missing folder above it (MakeDirectoryTree) and remembers,
// for the rest of the process, which of them it made: an install's list names them, so that its
// uninstaller removes them again once empty, and never a folder that was there before.
bool MakeProgramFolderTree(const std::wstring& folder);

// Of folder and the folders above it, those MakeProgramFolderTree made in this process, as
// resolved paths, innermost first.
std::vector<std::string> FoldersMadeAlong(const std::string& folder);

}  // namespace norvik
