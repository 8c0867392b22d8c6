#include "platform/process/SealedProgram.h"

#include <fcntl.h>
#include <sys/mman.h>

#include <cerrno>

#include "platform/files/FileChecks.h"

// Kernels from 6.3 on are told that the memory is meant to run; older ones do not know the flag.
#ifndef MFD_EXEC
#define MFD_EXEC 0x0010U
#endif

namespace norvik {
namespace {

constexpr unsigned kSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL;

int MakeMemory(const char* name) {
    const unsigned flags = MFD_CLOEXEC | MFD_ALLOW_SEALING;
    const int fd = memfd_create(name, flags | MFD_EXEC);
    return fd >= 0 || errno != EINVAL ? fd : memfd_create(name, flags);
}

}  // namespace

SealedProgram::SealedProgram(const unsigned char* image, std::size_t size, const char* name) {
    if (image == nullptr || size == 0) {
        error_ = ENOEXEC;
        return;
    }
    UniqueFd memory(MakeMemory(name));
    if (!memory.IsOpen()) {
        error_ = errno;
        return;
    }
    if (!WriteAll(memory.Get(), image, size) ||
        fcntl(memory.Get(), F_ADD_SEALS, static_cast<int>(kSeals)) != 0) {
        error_ = errno;
        return;
    }
    fd_ = std::move(memory);
}

}  // namespace norvik
