#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace norvik {

// Small calls a signal handler may make: each is a system call and nothing more.

pid_t CurrentThreadId();
// Sleeps that long, going on after interruptions.
void SleepMilliseconds(long milliseconds);
// The monotonic clock in milliseconds.
long MonotonicMilliseconds();
// Copies `size` bytes of this process's memory from `address` through the kernel, so that memory
// which is gone or unreadable gives false rather than a fault inside the handler.
bool CopyOwnMemory(std::uint64_t address, void* buffer, std::size_t size);

}  // namespace norvik
