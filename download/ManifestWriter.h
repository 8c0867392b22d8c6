#pragma once

#include <string>
#include <vector>

#include "download/DownloadCfg.h"

namespace norvik {

// Writes the download manifest of setupFile: its size and file name, version 1, the mirror URLs
// in order, the whole-file MD5 and one MD5 per 1 MiB block (upper-case hex). False when the file
// cannot be read, is 2 GiB or larger, a URL is longer than 1039 characters, or the manifest
// cannot be written.
bool WriteDownloadManifest(const std::wstring& setupFile,
                           const std::vector<std::string>& mirrorUrls,
                           const std::wstring& manifestPath);

}  // namespace norvik
