/*
 * Keeps a file's folder open and its last name in a fixed buffer so the file can be made later
 * without any lookup or allocation. Prepare splits the path, opens the folder through OpenFolder
 * and stores both; Create needs a successful Prepare first and returns -1 otherwise; the
 * destructor closes the folder.
 */
#include "platform/files/PreparedFile.h"

#include <fcntl.h>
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
    // The name must fit name_ with its terminating zero; a path ending in '/' gives an empty name
    // and fails.
    if (name.empty() || name.size() >= sizeof name_ || name == "." || name == "..") {
        return false;
    }
    int error = 0;
    PlacedFolder folder = OpenFolder(
        slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash), error);
    if (!folder.fd.IsOpen()) {
        return false;
    }
    // The previous folder is dropped only after the new one opened, so a failed Prepare keeps the
    // old target.
    if (folder_ >= 0) {
        close(folder_);
    }
    folder_ = folder.fd.Release();
    std::memcpy(name_, name.c_str(), name.size() + 1);
    return true;
}

int PreparedFile::Create() const {
    if (folder_ < 0) {
        return -1;
    }
    // The unlink's result is ignored; O_EXCL and O_NOFOLLOW then refuse anything that took the
    // name again.
    unlinkat(folder_, name_, 0);
    return openat(folder_, name_, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

}  // namespace norvik
