#pragma once

#include <cstdint>
#include <functional>

namespace norvik {

// Reports of the downloader, the unpack step and the 7z extraction to the setup window:
// (kind, value, extra); the result is ignored. May be empty, and an empty one is never called.
using SetupProgressCallback =
    std::function<int(std::int32_t kind, std::int32_t value, std::int32_t extra)>;

// Kinds sent by the unpack step and the extraction.
inline constexpr std::int32_t kProgressUnpackStarted = 0;
inline constexpr std::int32_t kProgressUnpackFinished = 1;
inline constexpr std::int32_t kProgressUnpackFailed = 2;
inline constexpr std::int32_t kProgressExtractPercent = 100;
inline constexpr std::int32_t kProgressExtractError = 101;

}  // namespace norvik
