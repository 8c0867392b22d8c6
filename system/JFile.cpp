#include "system/JFile.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/DesktopUser.h"
#include "platform/TextCodec.h"
#include "system/DirectoryTree.h"

namespace norvik {

std::string JFile::ModeText(int flags) {
    std::string mode;
    if (flags & JFILE_WRITE) {
        mode += 'w';
    }
    if (flags & JFILE_READ) {
        mode += 'r';
    }
    if (flags & JFILE_TEXT) {
        mode += 't';
    } else if (flags & JFILE_BINARY) {
        mode += 'b';
    }
    return mode == "wrt" ? "at" : mode;
}

bool JFile::Open(const std::wstring& path, int flags) {
    const std::string nativePath = ToNarrow(path);
    struct stat info {};
    const bool existed = stat(nativePath.c_str(), &info) == 0;
    if (!existed) {
        if (!(flags & JFILE_WRITE)) {
            Close();
            lastError_ = -1;
            return false;
        }
        MakeParentFolders(path);
    }
    Close();
    // The C library knows no 't'; text and binary are the same stream here.
    std::string mode = ModeText(flags);
    if (!mode.empty() && mode.back() == 't') {
        mode.pop_back();
    }
    errno = 0;
    stream_ = std::fopen(nativePath.c_str(), mode.c_str());
    lastError_ = errno;
    if (stream_ != nullptr && !existed) {
        HandToDesktopUser(nativePath);
    }
    return stream_ != nullptr;
}

void JFile::Close() {
    if (stream_ != nullptr) {
        std::fclose(stream_);
        stream_ = nullptr;
    }
}

int JFile::Seek(std::int32_t offset, int origin) {
    return stream_ ? std::fseek(stream_, offset, origin) : -1;
}

std::int32_t JFile::Tell() {
    return stream_ ? static_cast<std::int32_t>(std::ftell(stream_)) : -1;
}

int JFile::Rewind() {
    if (!stream_) {
        return -1;
    }
    std::rewind(stream_);
    return 0;
}

int JFile::Read(void* buffer, int count) {
    if (!stream_ || buffer == nullptr || count < 0) {
        return -1;
    }
    return static_cast<int>(std::fread(buffer, 1, static_cast<std::size_t>(count), stream_));
}

int JFile::Write(const void* buffer, int count) {
    if (!stream_ || buffer == nullptr || count < 0) {
        return -1;
    }
    return static_cast<int>(std::fwrite(buffer, 1, static_cast<std::size_t>(count), stream_));
}

std::int32_t JFile::Length() {
    if (!stream_) {
        return -1;
    }
    const long position = std::ftell(stream_);
    std::fseek(stream_, 0, SEEK_END);
    const long length = std::ftell(stream_);
    std::fseek(stream_, position, SEEK_SET);
    return static_cast<std::int32_t>(length);
}

}  // namespace norvik
