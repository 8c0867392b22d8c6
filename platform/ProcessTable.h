#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace norvik {

struct RunningProcess {
    pid_t pid = 0;
    std::string imagePath;  // the program the process runs
};

// Every process whose program can be read from /proc/<pid>/exe (other users' need root).
std::vector<RunningProcess> ListRunningProcesses();
// Processes whose program's file name equals fileName, compared without regard to ASCII case.
std::vector<RunningProcess> FindProcessesByImageName(const std::string& fileName);
// Ends a process at once (SIGKILL); does not wait for it.
bool KillProcess(pid_t pid);
// Whether a process still runs: it exists and is not a zombie waiting to be reaped.
bool IsProcessRunning(pid_t pid);

}  // namespace norvik
