/*
 * Copies a byte range by trying copy_file_range, then sendfile, then pread and write through a 1
 * MiB buffer. CopyWith reports Unsupported only when the very first call fails with an error
 * CannotServe accepts. The next method therefore restarts from the same offset with nothing yet
 * written. A failure after some bytes have moved ends the copy as Failed.
 */
#include "platform/files/FileCopy.h"

#include <sys/sendfile.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/files/FileChecks.h"

namespace norvik {
namespace {

constexpr std::int64_t kMaxStep = 1 << 30;

// A kernel copy that cannot serve this pair of files at all (other file system, old kernel).
bool CannotServe(int error) {
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP ||
           error == EBADF;
}

enum class Outcome { Done, Failed, Unsupported };

template <typename CopyStep>
Outcome CopyWith(CopyStep step, std::int64_t& offset, std::int64_t& left) {
    bool copiedAny = false;
    while (left > 0) {
        // Each step asks for the smaller of left and 1 GiB; 3 GiB left needs at least three steps,
        // more when the kernel copies short.
        const ssize_t copied = step(static_cast<std::size_t>(left < kMaxStep ? left : kMaxStep));
        if (copied < 0 && errno == EINTR) {
            continue;
        }
        if (copied < 0 && !copiedAny && CannotServe(errno)) {
            return Outcome::Unsupported;
        }
        // A zero return before left reaches 0 means the source ended early, which counts as
        // failure.
        if (copied <= 0) {
            return Outcome::Failed;
        }
        copiedAny = true;
        offset += copied;
        left -= copied;
    }
    return Outcome::Done;
}

bool CopyThroughMemory(int from, std::int64_t offset, std::int64_t left, int to) {
    std::vector<char> chunk(1 << 20);
    while (left > 0) {
        const std::size_t want = static_cast<std::size_t>(
            left < static_cast<std::int64_t>(chunk.size()) ? left : chunk.size());
        const ssize_t got = pread(from, chunk.data(), want, offset);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0 || !WriteAll(to, chunk.data(), static_cast<std::size_t>(got))) {
            return false;
        }
        offset += got;
        left -= got;
    }
    return true;
}

}  // namespace

bool CopyFileRegion(int from, std::int64_t offset, std::int64_t size, int to) {
    if (offset < 0 || size < 0) {
        return false;
    }
    // The kernel advances position and the destination's own file offset; offset and left track
    // the same progress for whichever method follows.
    loff_t position = offset;
    std::int64_t left = size;
    Outcome outcome = CopyWith(
        [&](std::size_t count) { return copy_file_range(from, &position, to, nullptr, count, 0); },
        offset, left);
    if (outcome == Outcome::Unsupported) {
        off_t sendPosition = offset;
        outcome =
            CopyWith([&](std::size_t count) { return sendfile(to, from, &sendPosition, count); },
                     offset, left);
    }
    if (outcome == Outcome::Unsupported) {
        return CopyThroughMemory(from, offset, left, to);
    }
    return outcome == Outcome::Done;
}

}  // namespace norvik
