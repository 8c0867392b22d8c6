#pragma once

#include <string>

namespace norvik {

// <folder>/<subFolder>/<fileName> (empty parts left out); with create, the folders up to
// subFolder are made.
std::wstring PathUnderFolder(std::wstring folder, const std::wstring& subFolder,
                             const std::wstring& fileName, bool create);

// <profile>/Downloads/<subFolder>[/<fileName>], where the profile is the Documents folder's
// parent; with create, the folders up to subFolder are made.
std::wstring GetDownloadsPath(const std::wstring& subFolder, const std::wstring* fileName,
                              bool create);
// The user's roaming application-data folder.
bool GetAppDataPath(std::wstring& out);

}  // namespace norvik
