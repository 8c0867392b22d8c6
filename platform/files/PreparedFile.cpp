#include "platform/files/PreparedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/files/FileAccess.h"

namespace norvik {

PreparedFile::~PreparedFile() {
    if (folder_ >= 0) {
        close(folder_);
    }
}

bool PreparedFile::Prepare(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name.size() >= sizeof name_ || name == "." || name == "..") {
        return false;
    }
    int error = 0;
    PlacedFolder folder = OpenFolder(
        slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash), error);
    struct stat info {};
    if (!folder.fd.IsOpen() || fstat(folder.fd.Get(), &info) != 0) {
        return false;
    }
    // The file is made with the setup's own rights, so only in a folder the user could make it in.
    if (folder.actAs && info.st_uid != folder.actAs->uid) {
        return false;
    }
    if (folder_ >= 0) {
        close(folder_);
    }
    folder_ = folder.fd.Release();
    std::memcpy(name_, name.c_str(), name.size() + 1);
    handOver_ = folder.actAs.has_value();
    uid_ = handOver_ ? folder.actAs->uid : 0;
    gid_ = handOver_ ? folder.actAs->gid : 0;
    return true;
}

int PreparedFile::Create() const {
    if (folder_ < 0) {
        return -1;
    }
    unlinkat(folder_, name_, 0);
    const int fd =
        openat(folder_, name_, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0 && handOver_ && fchown(fd, uid_, gid_) != 0) {
        close(fd);
        unlinkat(folder_, name_, 0);
        return -1;
    }
    return fd;
}

}  // namespace norvik
