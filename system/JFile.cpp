/*
 * Wraps a stdio stream over a descriptor opened through FileAccess, turning flag bits into a mode
 * text that picks reading, appending or truncating; the other methods are thin stdio calls that
 * return -1 on a closed file.
 */
#include "system/JFile.h"

#include <cerrno>

#include "platform/TextCodec.h"
#include "platform/files/FileAccess.h"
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
    // E.g. WRITE|BINARY gives "wb", READ|TEXT gives "rt", and WRITE|READ|TEXT gives "at", the
    // log's append mode.
    return mode == "wrt" ? "at" : mode;
}

bool JFile::Open(const std::wstring& path, int flags) {
    // Reopening closes any earlier stream first, so one JFile holds at most one stream.
    Close();
    const std::string nativePath = ToNarrow(path);
    const std::string mode = ModeText(flags);
    const bool writes = mode[0] == 'w' || mode[0] == 'a';
    // A flag set with neither read nor write yields a mode without a leading 'r', 'w' or 'a' and
    // fails with EINVAL.
    if (!writes && mode[0] != 'r') {
        lastError_ = EINVAL;
        return false;
    }
    const WriteMode writeMode = mode[0] == 'a' ? WriteMode::Append : WriteMode::Truncate;
    OpenedFile file = writes ? OpenForWriting(nativePath, writeMode) : OpenForReading(nativePath);
    // A missing file gives -1 for reading; for writing, the parent folders are made and the open
    // is tried once more.
    if (!file.fd.IsOpen() && file.error == ENOENT) {
        if (!writes) {
            lastError_ = -1;
            return false;
        }
        MakeParentFolders(path);
        file = OpenForWriting(nativePath, writeMode);
    }
    lastError_ = file.error;
    if (!file.fd.IsOpen()) {
        return false;
    }
    // The stdio mode must fit how the descriptor was opened; Release comes only after fdopen
    // succeeds, since the stream then owns and closes the descriptor.
    stream_ = fdopen(file.fd.Get(), writes ? (writeMode == WriteMode::Append ? "a" : "w") : "r");
    if (stream_ == nullptr) {
        lastError_ = errno;
        return false;
    }
    file.fd.Release();
    return true;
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
    // Seeks to the end to read the size, then back, leaving the position where it was.
    const long position = std::ftell(stream_);
    std::fseek(stream_, 0, SEEK_END);
    const long length = std::ftell(stream_);
    std::fseek(stream_, position, SEEK_SET);
    return static_cast<std::int32_t>(length);
}

}  // namespace norvik
