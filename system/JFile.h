#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace norvik {

inline constexpr int JFILE_READ = 0x1;
inline constexpr int JFILE_WRITE = 0x2;
inline constexpr int JFILE_TEXT = 0x100;
inline constexpr int JFILE_BINARY = 0x200;  // ignored together with JFILE_TEXT

// A buffered file stream. Every operation on a closed file, and Read/Write without a buffer,
// return -1. Closing is explicit (the destructor closes too, so no stream is ever leaked).
class JFile {
  public:
    JFile() = default;
    JFile(const JFile&) = delete;
    JFile& operator=(const JFile&) = delete;
    ~JFile() { Close(); }

    // Mode letters in the order write, read, text-or-binary; "wrt" becomes "at" (append, text).
    // A missing file opened for writing gets its parent folders made first. Regular files only,
    // opened through FileAccess.h, so a root-run setup never writes through a planted link.
    bool Open(const std::wstring& path, int flags);
    void Close();
    int Seek(std::int32_t offset, int origin);
    std::int32_t Tell();
    int Rewind();
    int Read(void* buffer, int count);
    int Write(const void* buffer, int count);
    std::int32_t Length();
    std::int32_t LastError() const { return lastError_; }

    // The fopen mode text of a flag set.
    static std::string ModeText(int flags);

  private:
    std::FILE* stream_ = nullptr;
    std::int32_t lastError_ = 0;
};

}  // namespace norvik
