#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/StatusCodes.h"
#include "platform/files/FileAccess.h"
#include "system/ProductFacts.h"

namespace norvik {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "the setup file's integers are little-endian");

// Byte 32 of a setup file holds the offset of its header.
inline constexpr std::int32_t kHeaderOffsetPosition = 32;
inline constexpr std::int32_t kSetupFileHeaderSize = 4096;
inline constexpr char kHeaderSignature[] = "QVsealMM";

// The 4096-byte header inside a setup file, byte for byte as stored. Texts are narrow,
// NUL-terminated, each filling its slot at most up to the slot's last byte.
struct SetupFileHeader {
    char signature[8];
    std::int32_t uninstallOffset;
    std::int32_t uninstallSize;
    std::int32_t archiveOffset;
    std::int32_t archiveSize;
    char reservedAfterRegions[81];
    char folderName[64];
    char displayName[64];
    char version[32];
    char productName[16];
    char releaseDate[16];
    char webUrl[128];
    char publisher[67];
    std::int32_t isX64;
    char reservedAtEnd[3600];
};

static_assert(sizeof(SetupFileHeader) == kSetupFileHeaderSize);
static_assert(offsetof(SetupFileHeader, uninstallOffset) == 8);
static_assert(offsetof(SetupFileHeader, archiveSize) == 20);
static_assert(offsetof(SetupFileHeader, folderName) == 105);
static_assert(offsetof(SetupFileHeader, displayName) == 169);
static_assert(offsetof(SetupFileHeader, version) == 233);
static_assert(offsetof(SetupFileHeader, productName) == 265);
static_assert(offsetof(SetupFileHeader, releaseDate) == 281);
static_assert(offsetof(SetupFileHeader, webUrl) == 297);
static_assert(offsetof(SetupFileHeader, publisher) == 425);
static_assert(offsetof(SetupFileHeader, isX64) == 492);
static_assert(offsetof(SetupFileHeader, reservedAtEnd) == 496);

// A header as freshly built: all zero bytes but the signature.
SetupFileHeader MakeSetupFileHeader();

// Copies text into a header slot, cut so that the slot keeps its terminating NUL.
template <std::size_t N>
void SetHeaderText(char (&slot)[N], const std::string& text) {
    const std::size_t length = text.size() < N ? text.size() : N - 1;
    text.copy(slot, length);
    for (std::size_t i = length; i < N; ++i) {
        slot[i] = '\0';
    }
}

// The text of a header slot, up to its NUL or the slot's end.
template <std::size_t N>
std::string HeaderText(const char (&slot)[N]) {
    std::size_t length = 0;
    while (length < N && slot[length] != '\0') {
        ++length;
    }
    return std::string(slot, length);
}

// The header's facts that the uninstall entry and the old-version lookup are made from.
ProductFacts ProductFactsOf(const SetupFileHeader& header);

// Whether the region of size bytes at offset lies whole inside a file of fileLength bytes.
bool RegionLiesInFile(std::int64_t offset, std::int64_t size, std::int64_t fileLength);

// Reads the header offset of a setup file open for reading into headerOffset (whatever the file
// says) and its length into fileLength; true when a whole header lies at that offset.
bool LocateSetupFileHeader(int fd, std::int32_t& headerOffset, std::int32_t& fileLength);

// Opens a setup file for reading; 0 or an errno value. Run as root, only a file in folders only
// root controls (the copy the machine steps took and digested) is taken: otherwise EACCES, so
// the bytes unpacked are the bytes checked.
int OpenSetupFile(const wchar_t* path, OpenedFile& file);

// Reads size bytes at offset; size 0 always succeeds.
bool ReadFileRegion(int fd, std::int64_t offset, std::int32_t size, void* into);

// Reads the header of a setup file into out (written only on success). S_OK; E_POINTER for a
// null path; E_FAIL when the file cannot be opened (OpenSetupFile) or the header offset lies
// outside it.
HRESULT ReadSetupFileHeader(const wchar_t* path, SetupFileHeader& out);

}  // namespace norvik
