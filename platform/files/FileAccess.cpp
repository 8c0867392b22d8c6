#include "platform/files/FileAccess.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace norvik {
namespace {

bool NamesAFolder(const std::string& name) {
    return name == "." || name == "..";
}

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// Regular files only: the descriptor was opened without blocking, so a FIFO or a device never
// held the caller up; it blocks normally from here on.
int KeepIfRegular(UniqueFd& fd) {
    struct stat info {};
    if (fstat(fd.Get(), &info) != 0) {
        return errno;
    }
    if (!S_ISREG(info.st_mode)) {
        fd.Reset();
        return S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    }
    fcntl(fd.Get(), F_SETFL, fcntl(fd.Get(), F_GETFL) & ~O_NONBLOCK);
    return 0;
}

int OpenWritable(const ReachedParent& parent, WriteMode mode, mode_t permissions, UniqueFd& fd) {
    const int flags = O_WRONLY | O_CLOEXEC | O_NONBLOCK | parent.NoFollowFlag() |
                      (mode == WriteMode::Append ? O_APPEND : 0);
    const int folder = parent.FolderFd();
    const char* name = parent.name.c_str();
    fd.Reset(openat(folder, name, flags | O_CREAT | O_EXCL, permissions));
    if (fd.IsOpen()) {
        return 0;
    }
    if (errno != EEXIST) {
        return errno;
    }
    fd.Reset(openat(folder, name, flags));
    if (!fd.IsOpen()) {
        return errno;
    }
    if (const int error = KeepIfRegular(fd); error != 0) {
        return error;
    }
    struct stat info {};
    // Where others control the folder, a second name for the file could be anyone's link to
    // root's file.
    if (parent.reach == PathReach::WithoutLinks &&
        (fstat(fd.Get(), &info) != 0 || info.st_nlink != 1)) {
        fd.Reset();
        return EPERM;
    }
    if (mode != WriteMode::Append && ftruncate(fd.Get(), 0) != 0) {
        const int error = errno;
        fd.Reset();
        return error;
    }
    return 0;
}

// With followLastLink, a last component that is root's own link in root's own folder is followed;
// every other link at the last component is refused (as the user's, it would be harmless).
OpenedFile OpenReadable(const std::string& path, bool followLastLink) {
    OpenedFile file;
    ReachedParent parent;
    file.error = ReachParent(path, false, followLastLink, parent);
    if (file.error != 0) {
        return file;
    }
    file.reach = parent.reach;
    const int noFollow = followLastLink ? parent.NoFollowFlag() : O_NOFOLLOW;
    file.fd.Reset(openat(parent.FolderFd(), parent.name.c_str(),
                         O_RDONLY | O_CLOEXEC | O_NONBLOCK | noFollow));
    file.error = file.fd.IsOpen() ? KeepIfRegular(file.fd) : errno;
    return file;
}

// Sizes of /proc and /sys files read 0, so the limit is kept while reading too.
bool ReadWhole(const UniqueFd& fd, std::size_t limit, std::string& content) {
    struct stat info {};
    if (fstat(fd.Get(), &info) != 0 || static_cast<std::size_t>(info.st_size) > limit) {
        return false;
    }
    std::string bytes;
    char chunk[8192];
    for (;;) {
        const ssize_t count = read(fd.Get(), chunk, sizeof chunk);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0 || bytes.size() + static_cast<std::size_t>(count) > limit) {
            return false;
        }
        if (count == 0) {
            break;
        }
        bytes.append(chunk, static_cast<std::size_t>(count));
    }
    content = std::move(bytes);
    return true;
}

}  // namespace

OpenedFile OpenForWriting(const std::string& path, WriteMode mode, mode_t permissions) {
    OpenedFile file;
    ReachedParent parent;
    file.error = ReachParent(path, false, false, parent);
    if (file.error == 0 && NamesAFolder(parent.name)) {
        file.error = EISDIR;
    }
    if (file.error != 0) {
        return file;
    }
    file.reach = parent.reach;
    file.error = OpenWritable(parent, mode, permissions, file.fd);
    return file;
}

std::FILE* OpenStreamForWriting(const std::string& path, WriteMode mode) {
    OpenedFile file = OpenForWriting(path, mode);
    if (!file.fd.IsOpen()) {
        errno = file.error;
        return nullptr;
    }
    std::FILE* stream = fdopen(file.fd.Get(), mode == WriteMode::Append ? "a" : "w");
    if (stream != nullptr) {
        file.fd.Release();
    }
    return stream;
}

OpenedFile OpenForReading(const std::string& path) {
    return OpenReadable(path, true);
}

OpenedFile OpenOwnFileForUpload(const std::string& path) {
    if (geteuid() != 0) {
        return OpenForReading(path);
    }
    OpenedFile file = OpenReadable(path, false);
    struct stat info {};
    if (file.fd.IsOpen() && (fstat(file.fd.Get(), &info) != 0 || info.st_uid != geteuid())) {
        file.fd.Reset();
        file.error = EACCES;
    }
    return file;
}

bool ReadSmallFile(const std::string& path, std::size_t limit, std::string& content) {
    OpenedFile file = OpenForReading(path);
    return file.fd.IsOpen() && ReadWhole(file.fd, limit, content);
}

bool ReadKernelFile(const std::string& path, std::size_t limit, std::string& content) {
    UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    return fd.IsOpen() && KeepIfRegular(fd) == 0 && ReadWhole(fd, limit, content);
}

int MakeFolderTree(const std::string& path) {
    if (path.empty()) {
        return ENOENT;
    }
    const int made = ActOnLastName(
        WithoutTrailingSlashes(path), true,
        [](int folder, const char* name) { return mkdirat(folder, name, 0755) == 0 ? 0 : errno; });
    // A trailing slash names a folder whose parts are all made by now.
    return path.back() == '/' && made == EEXIST ? 0 : made;
}

PlacedFolder OpenFolder(const std::string& path, int& error) {
    PlacedFolder folder;
    ReachedParent parent;
    error = ReachParent(WithoutTrailingSlashes(path), false, false, parent);
    if (error != 0) {
        return folder;
    }
    // Never through a link at the last component, whoever controls the folder above it.
    folder.fd.Reset(openat(parent.FolderFd(), parent.name.c_str(),
                           O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    error = folder.fd.IsOpen() ? 0 : errno;
    return folder;
}

int RemoveEmptyFolder(const std::string& path) {
    return ActOnLastName(WithoutTrailingSlashes(path), false, [](int folder, const char* name) {
        return unlinkat(folder, name, AT_REMOVEDIR) == 0 ? 0 : errno;
    });
}

}  // namespace norvik
