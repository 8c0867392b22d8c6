#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace norvik {

struct RunningProcess {
    pid_t pid = 0;
    std::string imagePath;      // the program the process runs; empty when it cannot be read
    std::string firstArgument;  // the name it was started by (argv[0])
};

// Every process whose program (/proc/<pid>/exe, other users' need root) or first argument can be
// read; kernel threads have neither.
std::vector<RunningProcess> ListRunningProcesses();
// Processes whose program's file name equals fileName, compared without regard to ASCII case.
std::vector<RunningProcess> FindProcessesByImageName(const std::string& fileName);
// Ends a process at once (SIGKILL); does not wait for it.
bool KillProcess(pid_t pid);
// Asks a process to end (SIGTERM) and ends it at once (SIGKILL) when it still runs after grace;
// false when it could not be signalled.
bool EndProcess(pid_t pid, std::chrono::milliseconds grace);
// Whether a process still runs: it exists and is not a zombie waiting to be reaped.
bool IsProcessRunning(pid_t pid);

}  // namespace norvik
