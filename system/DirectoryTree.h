#pragma once

#include <string>

namespace norvik {

inline constexpr std::size_t kMaxPathChars = 260;

// Creates every folder along path; a path over 260 characters creates nothing and gives false.
// Existing folders and folders that cannot be made are passed over (true).
bool MakeDirectoryTree(const std::wstring& path);
// MakeDirectoryTree of everything before the last '/'.
bool MakeParentFolders(const std::wstring& filePath);
// Deletes a folder with its files and sub-folders; read-only files (no write bit) stay, and so
// do the folders that hold them. Symbolic links are removed, never followed; a path that is
// itself a link is refused. False only when the folder cannot be listed.
bool DeleteDirectoryTree(const std::wstring& path);

}  // namespace norvik
