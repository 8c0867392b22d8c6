#pragma once

#include <cstdint>
#include <string>

namespace norvik {

// "%.2fMB" of bytes / 1048576 above 1048576 bytes, "%.2fKB" of bytes / 1024 above 1024, else
// "%dByte".
std::string FormatSize(std::uint64_t bytes);

}  // namespace norvik
