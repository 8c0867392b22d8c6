/*
 * Two waits for tests: one blocks until a child process ends, the other polls a condition until a
 * deadline.
 */
#include "tests/support/Waiting.h"

#include <sys/wait.h>

#include <cerrno>
#include <thread>

namespace norvik::testing {

int WaitForExit(pid_t pid) {
    int status = 0;
    // waitpid is retried when a signal interrupts it; any other error gives -1.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit,
               std::chrono::milliseconds step) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (done()) {
            return true;
        }
        // The deadline is checked only after each answer, so a slow done() can run past the limit
        // by its own duration.
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(step);
    }
}

}  // namespace norvik::testing
