/*
 * Builds and reads the fixed-size header of a setup file. ReadSetupFileHeader opens the file with
 * OpenSetupFile and reads the header offset stored at kHeaderOffsetPosition. It then checks that a
 * whole header fits at that offset within the file's length and reads it with ReadFileRegion.
 * ProductFactsOf turns the header's text slots into ProductFacts.
 */
#include "package/SetupFileHeader.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/TextCodec.h"
#include "platform/files/PathWalk.h"

namespace norvik {

SetupFileHeader MakeSetupFileHeader() {
    SetupFileHeader header;
    // Zeroing first makes every text slot read as empty and the reserved bytes zero.
    std::memset(&header, 0, sizeof header);
    std::memcpy(header.signature, kHeaderSignature, sizeof header.signature);
    return header;
}

ProductFacts ProductFactsOf(const SetupFileHeader& header) {
    ProductFacts facts;
    facts.folderName = HeaderText(header.folderName);
    facts.displayName = HeaderText(header.displayName);
    facts.version = HeaderText(header.version);
    facts.releaseDate = HeaderText(header.releaseDate);
    facts.webUrl = HeaderText(header.webUrl);
    facts.publisher = HeaderText(header.publisher);
    facts.isX64 = header.isX64 != 0;
    return facts;
}

bool RegionLiesInFile(std::int64_t offset, std::int64_t size, std::int64_t fileLength) {
    // Computed in 64 bits so offset plus size cannot overflow. Offset 100 and size 4096 fit a
    // 4196-byte file but not a 4195-byte one. A fileLength of -1 fails every region.
    return offset >= 0 && size >= 0 && offset + size <= fileLength;
}

bool ReadFileRegion(int fd, std::int64_t offset, std::int32_t size, void* into) {
    auto* bytes = static_cast<unsigned char*>(into);
    std::int64_t done = 0;
    // pread may return fewer bytes than asked, so the loop continues from done. EINTR retries,
    // while end of file (0) or an error fails.
    while (done < size) {
        const ssize_t got = pread(fd, bytes + done, static_cast<std::size_t>(size - done),
                                  static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        done += got;
    }
    return true;
}

bool LocateSetupFileHeader(int fd, std::int32_t& headerOffset, std::int32_t& fileLength) {
    // Zeroed first so a failed offset read leaves 0, which is then checked like any other offset.
    headerOffset = 0;
    struct stat info {};
    fileLength = fstat(fd, &info) == 0 ? static_cast<std::int32_t>(info.st_size) : -1;
    ReadFileRegion(fd, kHeaderOffsetPosition, sizeof headerOffset, &headerOffset);
    return RegionLiesInFile(headerOffset, kSetupFileHeaderSize, fileLength);
}

int OpenSetupFile(const wchar_t* path, OpenedFile& file) {
    file = OpenForReading(ToNarrow(path));
    if (!file.fd.IsOpen()) {
        return file.error;
    }
    // As root, a file whose path others could change is closed and refused with EACCES.
    if (geteuid() == 0 && file.reach != PathReach::RootOnly) {
        file.fd.Reset();
        file.error = EACCES;
    }
    return file.error;
}

HRESULT ReadSetupFileHeader(const wchar_t* path, SetupFileHeader& out) {
    if (path == nullptr) {
        return E_POINTER;
    }
    OpenedFile file;
    if (OpenSetupFile(path, file) != 0) {
        return E_FAIL;
    }
    std::int32_t headerOffset = 0;
    std::int32_t fileLength = 0;
    SetupFileHeader header;
    if (!LocateSetupFileHeader(file.fd.Get(), headerOffset, fileLength) ||
        !ReadFileRegion(file.fd.Get(), headerOffset, kSetupFileHeaderSize, &header)) {
        return E_FAIL;
    }
    // out is written only after the whole header has been read.
    out = header;
    return S_OK;
}

}  // namespace norvik
