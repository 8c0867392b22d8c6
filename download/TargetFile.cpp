#include "download/TargetFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>

#include "download/DownloadCfg.h"
#include "download/Md5.h"

#include "platform/files/FileAccess.h"
#include "platform/files/PathWalk.h"
#include "system/InstallLog.h"

namespace norvik {
namespace {

// The file at path when an earlier run of the setup left it there: a regular file, reached
// without following a link, owned by the user this download runs as. Opened with the rights its
// folder is reached with, so that nothing of another user's is read.
UniqueFd OpenOwnPartial(const std::string& path) {
    UniqueFd partial;
    ActOnLastName(path, false, [&partial](int folder, const char* name) {
        partial.Reset(openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        return partial.IsOpen() ? 0 : errno;
    });
    struct stat info {};
    if (partial.IsOpen() &&
        (fstat(partial.Get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid())) {
        partial.Reset();
    }
    return partial;
}

// Reads length bytes at offset whole; false on an error or an early end.
bool ReadWhole(int fd, std::uint8_t* bytes, std::size_t length, off_t offset) {
    std::size_t done = 0;
    while (done < length) {
        const ssize_t got = pread(fd, bytes + done, length - done, offset + done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}

}  // namespace

int TargetFile::Open(const std::string& path) {
    image_.Release();
    fd_.Reset();
    partial_ = OpenOwnPartial(path);
    if (partial_.IsOpen()) {
        // The name goes, so that the new file is a file of its own: the partial one stays
        // readable through its descriptor.
        ActOnLastName(path, false, [](int folder, const char* name) {
            return unlinkat(folder, name, 0) == 0 ? 0 : errno;
        });
    }
    const OpenedFile file = OpenForWriting(path, WriteMode::Truncate);
    if (!file.fd.IsOpen()) {
        return file.error;
    }
    // The hardened opener gives a descriptor for writing only; a shared mapping needs one that
    // reads too. The very file is opened again through its descriptor, never through its path.
    const std::string self = "/proc/self/fd/" + std::to_string(file.fd.Get());
    fd_.Reset(open(self.c_str(), O_RDWR | O_CLOEXEC));
    return fd_.IsOpen() ? 0 : errno;
}

int TargetFile::Reserve(std::uint32_t size) {
    if (!fd_.IsOpen()) {
        return EBADF;
    }
    return size == 0 ? 0 : posix_fallocate(fd_.Get(), 0, static_cast<off_t>(size));
}

int TargetFile::KeepMatchingBlocks(const std::vector<std::string>& blockDigests) {
    if (!partial_.IsOpen()) {
        return -1;
    }
    const UniqueFd partial = std::move(partial_);
    struct stat info {};
    if (fstat(partial.Get(), &info) != 0 || !image_.Exists()) {
        return 0;
    }
    const std::uint64_t partialSize = static_cast<std::uint64_t>(info.st_size);
    const std::uint32_t size = image_.Size();
    std::vector<std::uint8_t> block(kManifestBlockSize);
    int kept = 0;
    for (std::size_t k = 0; k < blockDigests.size() && k * kManifestBlockSize < size; ++k) {
        const auto offset = static_cast<std::uint32_t>(k * kManifestBlockSize);
        const auto length =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(kManifestBlockSize, size - offset));
        if (offset + std::uint64_t{length} > partialSize ||
            !ReadWhole(partial.Get(), block.data(), length, offset)) {
            break;
        }
        // Digested where nobody else can change the bytes: only these very bytes are kept.
        const Md5Digest digest = Md5OfBuffer(block.data(), length);
        if (Md5UpperHex(digest) != blockDigests[k]) {
            continue;
        }
        image_.Write(offset, block.data(), length);
        if (const std::optional<DownloadImage::BlockClaim> claim =
                image_.ClaimCompletedBlock(offset, length)) {
            image_.StoreDigest(*claim, digest);
        }
        ++kept;
    }
    return kept;
}

void TargetFile::Close() {
    LogLine("Download_CloseFile.\n");
    image_.Release();
    partial_.Reset();
    if (fd_.IsOpen()) {
        LogLine("CloseFile %d.\n", close(fd_.Release()));
    }
}

}  // namespace norvik
