#include "platform/FileMode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/DesktopUserIdentity.h"
#include "platform/PathWalk.h"

namespace norvik {

bool SetRegularFileMode(const std::string& path, mode_t mode) {
    // Reached like any file the setup writes: with the user's rights in the user's places.
    ReachedParent parent;
    if (ReachParent(path, false, false, parent) != 0) {
        return false;
    }
    DesktopUserIdentity identity(parent.user);
    // O_NONBLOCK: a FIFO planted at the path must not hold the open.
    const UniqueFd fd(identity.Taken() ? openat(parent.FolderFd(), parent.name.c_str(),
                                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC)
                                       : -1);
    struct stat info {};
    return fd.IsOpen() && fstat(fd.Get(), &info) == 0 && S_ISREG(info.st_mode) &&
           fchmod(fd.Get(), mode) == 0;
}

}  // namespace norvik
