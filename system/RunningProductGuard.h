#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/process/ProcessTable.h"

namespace norvik {

// The product's programs the guard ends before the program folder is replaced, in their order.
inline constexpr const char* kGuardedProgramNames[] = {
    "Norvik Zentaro Downloader64.exe",
    "Norvik Zentaro Downloader.exe",
    "ZentaroToMP3Process.exe",
    "ZentaroToMP3Service.exe",
    "QtWebEngineProcess.exe",
    "NorvikUpdate.exe",
    "NorvikReport.exe",
    "Ombrel.exe",
};
// A name other applications' programs carry too: only its copies inside the program folder are
// the product's.
inline constexpr char kSharedProgramName[] = "QtWebEngineProcess.exe";
// How long a process asked to end may take before it is ended at once.
inline constexpr std::chrono::milliseconds kEndGrace(1000);

// Ends running copies of the product's programs and finds them by name. A process carries a
// program name when its executable's file name, or that of its first argument (the name it was
// started by), equals the name without regard to ASCII letter case. A name alone ends only a
// process that root, the setup's own user or the desktop user behind it runs; the shared name
// ends only the copies inside the program folder, whoever runs them.
class RunningProductGuard {
  public:
    using ProcessSource = std::function<std::vector<RunningProcess>()>;

    // programFolder: the chosen program folder; processes: the process list to search (every
    // process of the machine unless a caller narrows it).
    explicit RunningProductGuard(std::wstring programFolder,
                                 ProcessSource processes = ListRunningProcesses);

    // KillProcessByName for each guarded name in order; one process per name.
    void CloseRunningProducts() const;
    // Ends the first process carrying exeName (for the shared name, the first whose program lies
    // inside the program folder): SIGTERM, and SIGKILL after kEndGrace, through a pidfd once the
    // process is held and found unchanged. True when one was signalled.
    bool KillProcessByName(const std::wstring& exeName) const;
    // The id of the first process carrying exeName; false when none runs.
    bool FindProcessByName(const std::wstring& exeName, std::uint32_t& processId) const;

  private:
    std::wstring programFolder_;
    ProcessSource processes_;
};

// The guard over every process of the machine, for the given program folder.
void CloseRunningProducts(const std::wstring& programFolder);
bool KillProcessByName(const std::wstring& exeName, const std::wstring& programFolder);
bool FindProcessByName(const std::wstring& exeName, std::uint32_t& processId);

}  // namespace norvik
