/*
 * Reads the monotonic clock as milliseconds in 64 bits and keeps only the low 32, so the tick
 * wraps about every 49.7 days.
 */
#include "platform/MonotonicTick.h"

#include <ctime>

namespace norvik {

std::uint32_t CurrentTick() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const auto milliseconds = static_cast<std::uint64_t>(now.tv_sec) * 1000u +
                              static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(milliseconds);
}

}  // namespace norvik
