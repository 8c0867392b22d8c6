#include "platform/files/FileMode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/files/PathWalk.h"

namespace norvik {

bool SetRegularFileMode(const std::string& path, mode_t mode) {
    const auto setIfRegular = [mode](int folder, const char* name) {
        // O_NONBLOCK: a FIFO planted at the path must not hold the open.
        const UniqueFd fd(openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        struct stat info {};
        const bool set = fd.IsOpen() && fstat(fd.Get(), &info) == 0 && S_ISREG(info.st_mode) &&
                         fchmod(fd.Get(), mode) == 0;
        return set ? 0 : EPERM;
    };
    // Reached like any file the setup writes: with the user's rights in the user's places.
    return ActOnLastName(path, false, setIfRegular) == 0;
}

}  // namespace norvik
