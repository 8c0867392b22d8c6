#pragma once

#include <string>

namespace norvik {

// The downloaded setup file's name: the package base name, then "(" + the first 8 characters of
// the product version text + ")" when that text is longer than 8 characters, then ".exe".
std::string DownloadFileName(const std::string& packageBaseName, const std::string& versionText);

// <profile>/Downloads/Norvik Zentaro Downloader/<file name>, its folders made.
std::wstring DownloadTargetPath(const std::string& packageBaseName, const std::string& versionText);

}  // namespace norvik
