/*
 * Starts the main program, then polls the caller's productRunning check once per step. When the
 * check turns false it reaps the program's exit status; otherwise it kills and reaps the program.
 * TakeExitCode polls waitpid without blocking for about a second, because the program may still be
 * exiting after the check stops seeing it.
 */
#include "setup/MainExecutableRun.h"

#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/TextCodec.h"
#include "platform/process/ProcessLauncher.h"
#include "platform/process/ProcessTable.h"

namespace norvik {
namespace {

// A program no longer found by name may need a moment before it can be reaped.
constexpr std::chrono::milliseconds kReapLimit(1000);
constexpr std::chrono::milliseconds kReapStep(5);

int ExitCodeOf(int status) {
    // Shell-style code: a normal exit gives its status, and a death by signal gives 128 plus the
    // signal number, so SIGKILL gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Reaps the ended program; false when it still runs after kReapLimit.
bool TakeExitCode(pid_t pid, int& exitCode) {
    // Polls 201 times, at 0 to 1000 ms in 5 ms steps.
    for (auto waited = std::chrono::milliseconds(0); waited <= kReapLimit; waited += kReapStep) {
        int status = 0;
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid) {
            exitCode = ExitCodeOf(status);
            return true;
        }
        // Any other waitpid error ends the wait as if reaped, so no kill follows and exitCode
        // keeps its reset value of 0.
        if (ended < 0 && errno != EINTR) {
            return true;
        }
        std::this_thread::sleep_for(kReapStep);
    }
    return false;
}

}  // namespace

bool RunMainExecutableForInstall(const std::wstring& program, const std::string& arguments,
                                 std::chrono::milliseconds step,
                                 const std::function<bool()>& productRunning,
                                 InstallRunOutcome& outcome) {
    const pid_t pid = StartProgram(ToNarrow(program), SplitParameters(arguments), "");
    if (pid <= 0) {
        return false;
    }
    outcome = InstallRunOutcome{};
    bool reaped = false;
    for (int& count = outcome.waitCount;;) {
        if (!productRunning()) {
            reaped = TakeExitCode(pid, outcome.exitCode);
            break;
        }
        std::this_thread::sleep_for(step);
        // waitCount starts at 100 and the break comes when -1 is tested, so at most 102 sleeps run
        // and waitCount ends at -2.
        if (count-- < 0) {
            break;
        }
    }
    if (!reaped) {
        KillProcess(pid);
        waitpid(pid, nullptr, 0);
    }
    return true;
}

}  // namespace norvik
