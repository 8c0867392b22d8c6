/*
 * Climbs from path toward its ancestors until statvfs succeeds, then reports free blocks, reserved
 * ones included, times the fragment size.
 */
#include "platform/files/FreeSpace.h"

#include <sys/statvfs.h>

namespace norvik {

bool FreeBytesOfFolder(const std::string& path, std::uint64_t& freeBytes) {
    std::string candidate = path.empty() ? "." : path;
    while (true) {
        struct statvfs info {};
        if (statvfs(candidate.c_str(), &info) == 0) {
            freeBytes = static_cast<std::uint64_t>(info.f_bfree) * info.f_frsize;
            return true;
        }
        // E.g. "a/b" tries "a" then "."; "/x/y" tries "/x" then "/", and a failure there gives
        // false.
        const std::size_t slash = candidate.find_last_of('/');
        if (slash == std::string::npos) {
            if (candidate == ".") {
                return false;
            }
            candidate = ".";
        } else if (slash == 0) {
            if (candidate == "/") {
                return false;
            }
            candidate = "/";
        } else {
            candidate.resize(slash);
        }
    }
}

}  // namespace norvik
