#pragma once

#include <cstdint>
#include <string>

namespace norvik {

// Free bytes of the file system holding path (or its nearest existing ancestor), counting the
// blocks kept for root too; false when no ancestor can be examined.
bool FreeBytesOfFolder(const std::string& path, std::uint64_t& freeBytes);

}  // namespace norvik
