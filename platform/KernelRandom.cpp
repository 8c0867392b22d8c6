/*
 * Fills a buffer from the kernel's random source, looping because getrandom may return fewer bytes
 * than were asked for.
 */
#include "platform/KernelRandom.h"

#include <sys/random.h>

#include <cerrno>

namespace norvik {

bool FillKernelRandom(void* buffer, std::size_t size) {
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::size_t filled = 0;
    while (filled < size) {
        const ssize_t count = getrandom(bytes + filled, size - filled, 0);
        // An interrupted call is retried. Any other error, or a zero count, returns false and
        // leaves the buffer partly filled.
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return false;
        }
        filled += static_cast<std::size_t>(count);
    }
    return true;
}

}  // namespace norvik
