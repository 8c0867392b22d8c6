#include "platform/process/ProcessEnding.h"

#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/files/UniqueFd.h"

namespace norvik {
namespace {

// Through the system calls themselves: not every C library has wrappers for them.
int OpenPidfd(pid_t pid) {
    return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
}

bool SignalThrough(int pidfd, int signal) {
    return syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0) == 0;
}

// A pidfd becomes readable once its process has ended (reaped or not).
bool EndsWithin(int pidfd, std::chrono::milliseconds limit) {
    pollfd watched{pidfd, POLLIN, 0};
    int ready = 0;
    do {
        ready = poll(&watched, 1, static_cast<int>(limit.count()));
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

}  // namespace

bool EndProcessIfStill(pid_t pid, const std::function<bool(const RunningProcess&)>& stillMatches,
                       std::chrono::milliseconds grace) {
    if (pid <= 0) {
        return false;
    }
    const UniqueFd pidfd(OpenPidfd(pid));
    if (!pidfd.IsOpen()) {
        return false;
    }
    // Read after the pidfd holds the process: had the id been taken by another meanwhile, this
    // reads that other one, and the pidfd refers to it or to one already gone.
    RunningProcess now;
    if (!ReadRunningProcess(pid, now) || !stillMatches(now) ||
        !SignalThrough(pidfd.Get(), SIGTERM)) {
        return false;
    }
    if (!EndsWithin(pidfd.Get(), grace)) {
        SignalThrough(pidfd.Get(), SIGKILL);
    }
    return true;
}

}  // namespace norvik
