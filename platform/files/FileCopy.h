#pragma once

#include <cstdint>

namespace norvik {

// Copies size bytes from offset of one open file to the current position of another inside the
// kernel (copy_file_range, else sendfile), never through the caller's memory where the system
// allows it; falls back to reading and writing. False when fewer bytes could be copied.
bool CopyFileRegion(int from, std::int64_t offset, std::int64_t size, int to);

}  // namespace norvik
