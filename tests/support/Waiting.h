#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>

namespace norvik::testing {

// Waits for the child process to end; its exit status, or -1 when it did not exit by itself
// or cannot be waited for.
int WaitForExit(pid_t pid);

// Asks `done` every `step` until it answers true or `limit` has passed (it is always asked at
// least once, and once more at the limit); its last answer.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit,
               std::chrono::milliseconds step);

}  // namespace norvik::testing
