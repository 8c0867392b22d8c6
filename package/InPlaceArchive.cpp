#include "package/InPlaceArchive.h"

#include <zlib.h>

#include <algorithm>
#include <vector>

#include "package/SetupFileHeader.h"

namespace norvik {
namespace {

std::uint64_t LittleEndianAt(const unsigned char* bytes, int width) {
    std::uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

// The length of the archive whose start header this is (signature, version, checksum of the
// rest, then where the end header lies and how long it is); 0 when the checksum does not match.
std::uint64_t ArchiveLength(const unsigned char* startHeader) {
    const unsigned char* described = startHeader + 12;
    const uLong checksum = crc32(0L, described, 20);
    if (checksum != LittleEndianAt(startHeader + 8, 4)) {
        return 0;
    }
    const std::uint64_t endHeaderOffset = LittleEndianAt(described, 8);
    const std::uint64_t endHeaderSize = LittleEndianAt(described + 8, 8);
    // Lengths no file can have are refused before they could wrap around.
    constexpr std::uint64_t kLargest = std::uint64_t{1} << 62;
    if (endHeaderOffset >= kLargest || endHeaderSize >= kLargest) {
        return 0;
    }
    return k7zStartHeaderSize + endHeaderOffset + endHeaderSize;
}

}  // namespace

bool IsArchiveReadableInPlace(int fd, std::int64_t offset, std::int32_t size) {
    if (offset < 0 || offset > kInPlaceSearchWindow || size < k7zStartHeaderSize) {
        return false;
    }
    std::vector<unsigned char> start(static_cast<std::size_t>(offset + k7zStartHeaderSize));
    if (!ReadFileRegion(fd, 0, static_cast<std::int32_t>(start.size()), start.data())) {
        return false;
    }
    const auto first =
        std::search(start.begin(), start.end(), std::begin(k7zSignature), std::end(k7zSignature));
    if (first != start.begin() + offset) {
        return false;
    }
    const std::uint64_t length = ArchiveLength(start.data() + offset);
    return length > 0 && length <= static_cast<std::uint64_t>(size);
}

}  // namespace norvik
