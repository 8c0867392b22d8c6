#include "download/TargetFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/files/CheckedFiles.h"
#include "platform/files/FileAccess.h"
#include "system/InstallLog.h"

namespace norvik {

int TargetFile::Open(const std::string& path) {
    image_.Release();
    fd_.Reset();
    const OpenedFile file = OpenForWriting(path, WriteMode::TruncateOwned);
    if (!file.fd.IsOpen()) {
        return file.error;
    }
    // The hardened opener gives a descriptor for writing only; a shared mapping needs one that
    // reads too. The very file is opened again through its descriptor, never through its path.
    const std::string self = "/proc/self/fd/" + std::to_string(file.fd.Get());
    fd_.Reset(open(self.c_str(), O_RDWR | O_CLOEXEC));
    return fd_.IsOpen() ? 0 : errno;
}

int TargetFile::Reserve(std::uint32_t size) {
    if (!fd_.IsOpen()) {
        return EBADF;
    }
    return size == 0 ? 0 : posix_fallocate(fd_.Get(), 0, static_cast<off_t>(size));
}

void TargetFile::CloseChecked() {
    // Unmapped first: the file's change time stays as it is once no write can reach it.
    image_.Release();
    if (fd_.IsOpen()) {
        RememberCheckedFile(fd_.Get());
    }
    Close();
}

void TargetFile::Close() {
    LogLine("Download_CloseFile.\n");
    image_.Release();
    if (fd_.IsOpen()) {
        LogLine("CloseFile %d.\n", close(fd_.Release()));
    }
}

}  // namespace norvik
