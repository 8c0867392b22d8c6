#pragma once

#include <string>

namespace norvik {

// <Documents>/<subFolder>[/<fileName>], at most 260 characters; with create, every folder up to
// subFolder is made first. The debug settings file uses an empty subFolder.
std::wstring GetDocumentsPath(const std::wstring& subFolder, const std::wstring& fileName,
                              bool create);

// Where the install log lives; the reports build the same path again.
std::wstring InstallLogPath();

}  // namespace norvik
