#include "package/StagingFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "platform/KernelRandom.h"

namespace norvik {
namespace {

constexpr int kMaxTries = 100;

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

// The folder the staging folder goes into: the program folder's parent when both lie on one file
// system, else the program folder itself.
std::string StagingParent(const std::string& programFolder) {
    const std::size_t slash = programFolder.find_last_of('/');
    const std::string parent = slash == 0 ? "/" : programFolder.substr(0, slash);
    struct stat folderInfo {};
    struct stat parentInfo {};
    const bool sameFileSystem = stat(programFolder.c_str(), &folderInfo) == 0 &&
                                stat(parent.c_str(), &parentInfo) == 0 &&
                                folderInfo.st_dev == parentInfo.st_dev;
    return sameFileSystem ? parent : programFolder;
}

// Empties the folder open as folderFd (closed here). The folders are the staging folder's own,
// so a folder the archive made read-only is opened up first.
void RemoveContents(int folderFd) {
    fchmod(folderFd, 0700);
    DIR* listing = fdopendir(folderFd);
    if (listing == nullptr) {
        close(folderFd);
        return;
    }
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        struct stat info {};
        if (fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            const int child =
                openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child >= 0) {
                RemoveContents(child);
            }
            unlinkat(folderFd, name.c_str(), AT_REMOVEDIR);
        } else {
            unlinkat(folderFd, name.c_str(), 0);
        }
    }
    closedir(listing);
}

}  // namespace

StagingFolder::StagingFolder(const std::string& programFolder) {
    const std::string folder = WithoutTrailingSlashes(programFolder);
    const std::string parent = StagingParent(folder);
    const std::string prefix = (parent == "/" ? "" : parent) + "/." +
                               folder.substr(folder.find_last_of('/') + 1) + ".staging-";
    for (int attempt = 0; attempt < kMaxTries; ++attempt) {
        std::uint64_t random = 0;
        if (!FillKernelRandom(&random, sizeof random)) {
            return;
        }
        char name[24];
        std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(random));
        // A name that is taken, a planted link included, is never used.
        if (mkdir((prefix + name).c_str(), 0700) == 0) {
            path_ = prefix + name;
            return;
        }
        if (errno != EEXIST) {
            return;
        }
    }
}

StagingFolder::~StagingFolder() {
    if (path_.empty()) {
        return;
    }
    const int folder = open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder >= 0) {
        RemoveContents(folder);
    }
    rmdir(path_.c_str());
}

}  // namespace norvik
