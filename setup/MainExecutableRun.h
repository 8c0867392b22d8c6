#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace norvik {

// How the main executable's install run ended.
struct InstallRunOutcome {
    int exitCode = 0;     // 0 when it was not taken (the program was ended)
    int waitCount = 100;  // 100 when no wait was needed, -2 after the longest one
};

// Starts the main executable with its install arguments (split on blanks, no shell, with the
// setup's own rights) and waits, one step at a time and 102 steps at most (about 10 s with
// steps of 100 ms), while productRunning answers true; then takes its exit code, or ends it
// when it still runs. False when it could not be started.
bool RunMainExecutableForInstall(const std::wstring& program, const std::string& arguments,
                                 std::chrono::milliseconds step,
                                 const std::function<bool()>& productRunning,
                                 InstallRunOutcome& outcome);

}  // namespace norvik
