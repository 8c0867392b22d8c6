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
// Size of the blocks that carry their own digest in a manifest.
inline constexpr std::size_t kManifestBlockSize = 1048576;
// The newest manifest format: the writer's, and the newest the downloader reads.
inline constexpr int kManifestFormatVersion = 1;

// Manifest keys.
inline constexpr char kManifestSizeKey[] = "download.size";
inline constexpr char kManifestNameKey[] = "download.name";
inline constexpr char kManifestVersionKey[] = "download.version";
inline constexpr char kManifestUrlCountKey[] = "download.url.size";
inline constexpr char kManifestHashCountKey[] = "download.hash.size";

// The key of element index of a manifest list ("url" or "hash").
inline std::string ManifestItemKey(const char* list, std::size_t index) {
    return std::string("download.") + list + ".item_" + std::to_string(index) + ".value";
}

// A parsed download manifest and the file it produces.
struct DownloadCfg {
    std::string targetPath;  // UTF-8
    std::int32_t size = 0;
    std::array<UrlCfg, kMaxManifestMirrors> mirrors;  // manifest order; unused entries empty
    std::string wholeFileDigest;                      // 32 upper-case hex digits
    std::vector<std::string> blockDigests;            // element k belongs to 1 MiB block k
};

}  // namespace norvik
