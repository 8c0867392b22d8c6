#include "download/TargetFile.h"

#include <unistd.h>

#include <cerrno>

#include "platform/files/CheckedFiles.h"
#include "platform/files/FileAccess.h"
#include "system/InstallLog.h"

namespace norvik {

int TargetFile::Open(const std::string& path) {
    file_ = OpenStreamForWriting(path, WriteMode::TruncateOwned);
    writeFailed_ = false;
    return file_ != nullptr ? 0 : errno;
}

std::size_t TargetFile::Write(const char* data, std::uint32_t n, std::uint32_t position) {
    std::size_t written = 0;
    if (file_ != nullptr) {
        const int descriptor = fileno(file_);
        while (written < n) {
            const ssize_t result = pwrite(descriptor, data + written, n - written,
                                          static_cast<off_t>(position) + written);
            if (result <= 0) {
                if (result < 0 && errno == EINTR) {
                    continue;
                }
                writeFailed_ = true;
                break;
            }
            written += static_cast<std::size_t>(result);
        }
    }
    image_.Write(position, data, n);
    return written;
}

void TargetFile::RememberChecked() {
    if (file_ != nullptr) {
        RememberCheckedFile(fileno(file_));
    }
}

void TargetFile::Close() {
    LogLine("Download_CloseFile.\n");
    if (file_ != nullptr) {
        LogLine("CloseFile %d.\n", std::fclose(file_));
        file_ = nullptr;
    }
    image_.Release();
}

}  // namespace norvik
