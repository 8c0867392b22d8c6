#pragma once

#include <cstddef>

namespace norvik {

// Fills buffer with random bytes from the kernel; false if it has none to give.
bool FillKernelRandom(void* buffer, std::size_t size);

}  // namespace norvik
