#pragma once

#include <cstddef>
#include <cstdint>

namespace norvik {

// Positioned writes into a minidump file, async-signal-safe; the first failure sticks.
class DumpFile {
  public:
    static constexpr std::size_t kStagingBytes = 64 * 1024;

    // staging: kStagingBytes of scratch memory made beforehand.
    DumpFile(int fd, unsigned char* staging) : fd_(fd), staging_(staging) {}
    bool Ok() const { return ok_; }

    void Put(std::uint32_t rva, const void* data, std::size_t size);
    // Memory of this process; what cannot be read is written as zeros.
    void PutMemory(std::uint32_t rva, std::uint64_t address, std::uint64_t size);
    // A minidump string: its UTF-16 byte count, the UTF-16 text of the UTF-8 text, a zero unit.
    void PutString(std::uint32_t rva, const char* text, std::size_t length);

  private:
    int fd_;
    unsigned char* staging_;
    bool ok_ = true;
};

// The UTF-16 bytes of a UTF-8 text, each invalid byte counted as one U+FFFD.
std::uint32_t Utf16Bytes(const char* text, std::size_t length);

// Bytes a minidump string of that text takes.
inline std::uint32_t DumpStringBytes(const char* text, std::size_t length) {
    return 4 + Utf16Bytes(text, length) + 2;
}

}  // namespace norvik
