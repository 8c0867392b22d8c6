#pragma once

#include <string>

namespace norvik {

// The program folder for a folder the user picked: the pick as it is when it already contains
// the product's folder name anywhere (case-sensitive), else the pick with that name appended as
// its last component (the pick as it is when the result would not fit a path).
std::wstring ProgramFolderForPick(const std::wstring& picked, const std::wstring& folderName);

}  // namespace norvik
