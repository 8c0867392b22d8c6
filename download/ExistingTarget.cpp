/*
 * Opens the target once, so the size check and the MD5 read the same file; a wrong size fails
 * before any hashing.
 */
#include "download/ExistingTarget.h"

#include <sys/stat.h>

#include "download/Md5.h"
#include "platform/files/FileAccess.h"

namespace norvik {

bool ExistingTargetMatches(const std::string& targetPath, std::int64_t size,
                           const std::string& wholeFileDigest) {
    const OpenedFile existing = OpenForReading(targetPath);
    struct stat info {};
    if (!existing.fd.IsOpen() || fstat(existing.fd.Get(), &info) != 0 || info.st_size != size) {
        return false;
    }
    Md5Digest digest;
    return Md5OfOpenFile(existing.fd.Get(), digest) && Md5UpperHex(digest) == wholeFileDigest;
}

}  // namespace norvik
