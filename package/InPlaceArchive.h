#pragma once

#include <cstdint>

namespace norvik {

// How far into a file an archive may start to be read where it lies: the own console looks for
// a 7z archive up to 8 MiB in; this stays well inside.
inline constexpr std::int64_t kInPlaceSearchWindow = 1 << 20;

// The 7z signature that opens an archive's start header.
inline constexpr unsigned char k7zSignature[] = {'7', 'z', 0xbc, 0xaf, 0x27, 0x1c};
inline constexpr std::int64_t k7zStartHeaderSize = 32;

// Whether the 7-Zip console, given the whole open file fd and told that it holds a 7z archive,
// takes exactly the archive that starts at offset and reads nothing of the file outside the
// region [offset, offset + size): a start header with a matching checksum at offset whose
// archive ends inside the region, no 7z signature anywhere before it (the console takes the
// first archive it finds), and offset inside kInPlaceSearchWindow.
bool IsArchiveReadableInPlace(int fd, std::int64_t offset, std::int32_t size);

}  // namespace norvik
