/*
 * Starts this program again as the root helper through pkexec, joined by a record socket pair. The
 * child gets the helper's end as standard input and output, and the parent keeps the window's end
 * once the helper reports ready.
 */
#include "app/RootHelperRequest.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <vector>

#include "app/StartMode.h"
#include "platform/process/ExecArguments.h"
#include "platform/process/RecordSocket.h"
#include "setup/HelperMachineSteps.h"

extern char** environ;

namespace norvik {
namespace {

void Reap(pid_t pkexec) {
    while (waitpid(pkexec, nullptr, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

bool AskForRootHelper(UniqueFd& socket, pid_t& pkexec) {
    char self[PATH_MAX];
    // One byte of the buffer is left unused; readlink writes no terminator, so the returned length
    // builds the string.
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    UniqueFd helperEnd;
    UniqueFd windowEnd;
    if (length <= 0 || !MakeRecordSocketPair(windowEnd, helperEnd)) {
        return false;
    }
    std::vector<std::string> argumentTexts = {"pkexec", std::string(self, length),
                                              kRootHelperSwitch};
    std::vector<char*> arguments = PointersOf(argumentTexts);
    pkexec = fork();
    if (pkexec == 0) {
        if (dup2(helperEnd.Get(), STDIN_FILENO) < 0 || dup2(helperEnd.Get(), STDOUT_FILENO) < 0) {
            _exit(127);
        }
        // Only the three standard descriptors reach pkexec; the window's end and all others are
        // closed.
        close_range(STDERR_FILENO + 1, ~0U, 0);
        execve(kPkexecProgram, arguments.data(), environ);
        _exit(127);
    }
    // Closed in the parent, so only the child holds the helper's end.
    helperEnd.Reset();
    if (pkexec < 0) {
        return false;
    }
    if (!WaitForHelperReady(windowEnd.Get())) {
        windowEnd.Reset();
        Reap(pkexec);
        return false;
    }
    socket = std::move(windowEnd);
    return true;
}

}  // namespace norvik
