#include "download/ExistingTarget.h"

#include <sys/stat.h>
#include <unistd.h>

#include "download/Md5.h"
#include "platform/files/CheckedFiles.h"
#include "platform/files/FileAccess.h"
#include "platform/files/FileChecks.h"

namespace norvik {
namespace {

// Nobody but the setup can change the file's bytes.
bool IsTheSetupsAlone(const OpenedFile& file) {
    struct stat info {};
    return geteuid() != 0 || file.reach == PathReach::RootOnly ||
           (fstat(file.fd.Get(), &info) == 0 && info.st_uid == geteuid() &&
            (info.st_mode & (S_IWGRP | S_IWOTH)) == 0);
}

bool CopyWithDigest(int from, int to, Md5Digest& digest) {
    return Md5OfOpenFile(from, digest, [to](const std::uint8_t* data, std::size_t size) {
        return WriteAll(to, data, size);
    });
}

}  // namespace

bool ExistingTargetMatches(const std::string& targetPath, std::int64_t size,
                           const std::string& wholeFileDigest) {
    const OpenedFile existing = OpenForReading(targetPath);
    struct stat info {};
    if (!existing.fd.IsOpen() || fstat(existing.fd.Get(), &info) != 0 || info.st_size != size) {
        return false;
    }
    Md5Digest digest;
    if (!Md5OfOpenFile(existing.fd.Get(), digest) || Md5UpperHex(digest) != wholeFileDigest) {
        return false;
    }
    if (IsTheSetupsAlone(existing)) {
        RememberCheckedFile(existing.fd.Get());
        return true;
    }
    // Only a copy whose own bytes were digested on the way can be trusted from here on.
    const OpenedFile own = OpenForWriting(targetPath, WriteMode::TruncateOwned);
    if (!own.fd.IsOpen() || lseek(existing.fd.Get(), 0, SEEK_SET) != 0 ||
        !CopyWithDigest(existing.fd.Get(), own.fd.Get(), digest) ||
        Md5UpperHex(digest) != wholeFileDigest) {
        return false;
    }
    RememberCheckedFile(own.fd.Get());
    return true;
}

}  // namespace norvik
