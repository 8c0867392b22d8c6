#pragma once

#include <cstddef>

namespace norvik {

// A zero-filled block of memory for a whole archive, mapped fresh from the kernel (its pages are
// zero without a pass over them). No huge pages: here they made the read and the later write of
// the temporary copy stall now and then.
class ArchiveBuffer {
  public:
    ArchiveBuffer() = default;
    ~ArchiveBuffer() { Release(); }
    ArchiveBuffer(const ArchiveBuffer&) = delete;
    ArchiveBuffer& operator=(const ArchiveBuffer&) = delete;

    // Replaces the block with a new zeroed one of size bytes; false when it cannot be had.
    bool Allocate(std::size_t size);
    // Gives the memory back; the buffer is empty afterwards.
    void Release();

    unsigned char* Data() const { return data_; }

  private:
    unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
};

}  // namespace norvik
