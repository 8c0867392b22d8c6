#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "download/UrlCfg.h"

namespace norvik {

// Mirror entries a manifest may list.
inline constexpr std::size_t kMaxManifestMirrors = 10;
// Longest target path (a 260-character field with its end), counted in characters.
inline constexpr std::size_t kMaxTargetPathChars = 259;

// A parsed download manifest and the file it produces.
struct DownloadCfg {
    std::string targetPath;  // UTF-8
    std::int32_t size = 0;
    std::array<UrlCfg, kMaxManifestMirrors> mirrors;  // manifest order; unused entries empty
    std::string wholeFileDigest;                      // 32 upper-case hex digits
    std::vector<std::string> blockDigests;            // element k belongs to 1 MiB block k
};

}  // namespace norvik
