#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>

#include "platform/process/ProcessTable.h"

namespace norvik {

// Ends a process seen in an earlier look at the process table, never one that took its id since:
// the process is held through a pidfd, read again, and signalled through the pidfd only when
// stillMatches holds for what is read now (SIGTERM, then SIGKILL when it has not ended after
// grace). True when it was signalled; false when it is gone, has changed or cannot be opened.
bool EndProcessIfStill(pid_t pid, const std::function<bool(const RunningProcess&)>& stillMatches,
                       std::chrono::milliseconds grace);

}  // namespace norvik
