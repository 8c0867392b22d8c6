/*
 * Keeps a process-wide, mutex-guarded list of the identities of regular files passed to
 * RememberCheckedFile: device, inode, size, and change time in seconds and nanoseconds.
 * IsCheckedFile compares a descriptor's current identity against that list. A write or permission
 * change moves the change time, so the file no longer matches. The list only grows and may hold
 * duplicates.
 */
#include "platform/files/CheckedFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <mutex>
#include <tuple>
#include <vector>

namespace norvik {
namespace {

using FileIdentity = std::tuple<dev_t, ino_t, off_t, time_t, long>;

std::mutex& CheckedFilesMutex() {
    static std::mutex mutex;
    return mutex;
}

std::vector<FileIdentity>& CheckedFileList() {
    static std::vector<FileIdentity> files;
    return files;
}

bool IdentityOf(int fd, FileIdentity& identity, struct stat& info) {
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    identity = FileIdentity(info.st_dev, info.st_ino, info.st_size, info.st_ctim.tv_sec,
                            info.st_ctim.tv_nsec);
    return true;
}

}  // namespace

void RememberCheckedFile(int fd) {
    FileIdentity identity;
    struct stat info {};
    if (IdentityOf(fd, identity, info)) {
        std::lock_guard<std::mutex> lock(CheckedFilesMutex());
        CheckedFileList().push_back(identity);
    }
}

bool IsCheckedFile(int fd) {
    FileIdentity identity;
    struct stat info {};
    // Besides matching, the file must belong to the effective user and be writable by neither
    // group nor others.
    if (!IdentityOf(fd, identity, info) || info.st_uid != geteuid() ||
        (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
        return false;
    }
    std::lock_guard<std::mutex> lock(CheckedFilesMutex());
    for (const FileIdentity& checked : CheckedFileList()) {
        if (checked == identity) {
            return true;
        }
    }
    return false;
}

}  // namespace norvik
