#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace norvik {

// A user id the process table could not read.
inline constexpr uid_t kUnknownUid = static_cast<uid_t>(-1);

struct RunningProcess {
    pid_t pid = 0;
    std::string imagePath;             // the program the process runs; empty when it cannot be read
    std::string firstArgument;         // the name it was started by (argv[0])
    uid_t realUid = kUnknownUid;       // who started it
    uid_t effectiveUid = kUnknownUid;  // whose rights it runs with
};

// Every process whose program (/proc/<pid>/exe, other users' need root) or first argument can be
// read; kernel threads have neither.
std::vector<RunningProcess> ListRunningProcesses();
// The process with this id as the process table shows it now; false when it shows neither its
// program nor its first argument.
bool ReadRunningProcess(pid_t pid, RunningProcess& process);
// Processes whose program's file name equals fileName, compared without regard to ASCII case.
std::vector<RunningProcess> FindProcessesByImageName(const std::string& fileName);
// Ends a child of this process at once (SIGKILL); does not wait for it. Only for a child not yet
// reaped, whose id no other process can have taken.
bool KillProcess(pid_t pid);
// Whether a process still runs: it exists and is not a zombie waiting to be reaped.
bool IsProcessRunning(pid_t pid);

}  // namespace norvik
