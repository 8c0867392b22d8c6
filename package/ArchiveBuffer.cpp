/*
 * Maps a private anonymous block for the archive and unmaps it again. Allocate drops any block it
 * held first, so one buffer owns at most one mapping at a time.
 */
#include "package/ArchiveBuffer.h"

#include <sys/mman.h>

namespace norvik {

bool ArchiveBuffer::Allocate(std::size_t size) {
    Release();
    // A zero size gives no mapping and leaves the buffer empty, since the old block is already
    // gone.
    if (size == 0) {
        return false;
    }
    void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) {
        return false;
    }
    data_ = static_cast<unsigned char*>(block);
    size_ = size;
    return true;
}

void ArchiveBuffer::Release() {
    if (data_ != nullptr) {
        munmap(data_, size_);
        data_ = nullptr;
        size_ = 0;
    }
}

}  // namespace norvik
