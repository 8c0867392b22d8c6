#pragma once

#include <cstdint>
#include <string>

namespace norvik {

// A byte count as the reports and the download view show it: "%.2fMB" above 1048576 bytes,
// "%.2fKB" above 1024, else "%dByte".
std::string FormatSize(std::int64_t bytes);

}  // namespace norvik
