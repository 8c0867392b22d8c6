#pragma once

#include <cstdint>

namespace norvik {

// A millisecond tick of the monotonic clock that wraps like a 32-bit counter.
std::uint32_t CurrentTick();

}  // namespace norvik
