#include "platform/FileMode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace norvik {

bool SetRegularFileMode(const std::string& path, mode_t mode) {
    // O_NONBLOCK: a FIFO planted at the path must not hold the open.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    const bool changed = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && fchmod(fd, mode) == 0;
    close(fd);
    return changed;
}

}  // namespace norvik
