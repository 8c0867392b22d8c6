/*
 * Thin wrappers over raw system calls that a signal handler can call: thread id, sleeping,
 * monotonic time and reading this process's own memory.
 */
#include "telemetry/SignalSafe.h"

#include <sys/syscall.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace norvik {

pid_t CurrentThreadId() {
    return static_cast<pid_t>(syscall(SYS_gettid));
}

void SleepMilliseconds(long milliseconds) {
    // Splits the count into seconds and nanoseconds, so 1500 becomes {1, 500000000}. After EINTR,
    // nanosleep writes the time still left back into pause, so the retry sleeps only the rest.
    timespec pause{milliseconds / 1000, milliseconds % 1000 * 1000000L};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

long MonotonicMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

bool CopyOwnMemory(std::uint64_t address, void* buffer, std::size_t size) {
    iovec local{buffer, size};
    iovec remote{reinterpret_cast<void*>(address), size};
    // The system call itself: a sanitizer's wrapper would check the source bytes in its shadow.
    const long copied = syscall(SYS_process_vm_readv, getpid(), &local, 1, &remote, 1, 0);
    // A partial copy counts as failure.
    return copied == static_cast<long>(size);
}

}  // namespace norvik
