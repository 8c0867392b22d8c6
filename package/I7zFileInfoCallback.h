#pragma once

#include <cstdint>

namespace norvik {

// Codes that reach I7zFileInfoCallback::OnError.
inline constexpr std::int32_t k7zSystemError = 2;
inline constexpr std::int32_t k7zOutOfMemory = 8;
inline constexpr std::int32_t k7zUserBreak = 255;  // also a command-line error
inline constexpr std::int32_t k7zPasswordNeeded = 260;
inline constexpr std::int32_t k7zItemDataError = 261;
inline constexpr std::int32_t k7zArchivesWithErrors = 262;
inline constexpr std::int32_t k7zDriverFailed = 263;

// Sink of the extraction engine's events.
class I7zFileInfoCallback {
  public:
    virtual ~I7zFileInfoCallback() = default;
    // The engine's progress display changed; value is the completed percentage.
    virtual void OnProgress(std::int32_t value, std::int32_t high) = 0;
    // The engine or the driver met an error (one of the codes above).
    virtual void OnError(std::int32_t code) = 0;
};

}  // namespace norvik
