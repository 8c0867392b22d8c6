#include "platform/process/ProcessLauncher.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <optional>
#include <thread>

#include "platform/DesktopUser.h"
#include "platform/process/ExecArguments.h"
#include "platform/process/ProgramEnvironment.h"

namespace norvik {
namespace {

// The account the program runs as: the setup's own.
DesktopUser OwnAccount() {
    const std::optional<DesktopUser> own = UserOfUid(geteuid());
    return own ? *own : DesktopUser{geteuid(), getegid(), std::string(), std::string()};
}

// Nothing the setup holds open (files, sockets, pipes of other threads, whether close-on-exec or
// not) may reach the program, least of all the root helper's socket. The error pipe stays until
// exec closes it.
void CloseInheritedDescriptors(int errorPipe) {
    if (errorPipe > STDERR_FILENO + 1) {
        close_range(STDERR_FILENO + 1, static_cast<unsigned>(errorPipe) - 1, 0);
    }
    close_range(static_cast<unsigned>(errorPipe) + 1, ~0U, 0);
}

// Runs in the forked child: only system calls from here on.
[[noreturn]] void BecomeProgram(const std::string& program, char** arguments, char** environment,
                                const std::string& workingFolder, int errorPipe) {
    // A session of its own: no controlling terminal, so nothing it runs can push input into the
    // terminal the setup was started from.
    setsid();
    const int input = open("/dev/null", O_RDONLY);
    if (input >= 0) {
        dup2(input, STDIN_FILENO);
    }
    CloseInheritedDescriptors(errorPipe);
    if (workingFolder.empty() || chdir(workingFolder.c_str()) == 0) {
        execve(program.c_str(), arguments, environment);
    }
    const int error = errno;
    (void)!write(errorPipe, &error, sizeof error);
    _exit(127);
}

}  // namespace

std::vector<std::string> SplitParameters(const std::string& parameters) {
    std::vector<std::string> words;
    std::size_t start = 0;
    while ((start = parameters.find_first_not_of(' ', start)) != std::string::npos) {
        const std::size_t end = parameters.find(' ', start);
        words.push_back(parameters.substr(start, end == std::string::npos ? end : end - start));
        start = end;
    }
    return words;
}

pid_t StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& workingFolder) {
    if (program.empty() || program[0] != '/') {
        return -1;
    }
    std::vector<std::string> argumentTexts = ProgramAndArguments(program, arguments);
    std::vector<std::string> environmentTexts = ProgramEnvironment(OwnAccount());
    std::vector<char*> argumentPointers = PointersOf(argumentTexts);
    std::vector<char*> environmentPointers = PointersOf(environmentTexts);

    // The child reports a failed exec through a close-on-exec pipe; an empty read means it ran.
    int errorPipe[2];
    if (pipe2(errorPipe, O_CLOEXEC) != 0) {
        return -1;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        close(errorPipe[0]);
        BecomeProgram(program, argumentPointers.data(), environmentPointers.data(), workingFolder,
                      errorPipe[1]);
    }
    close(errorPipe[1]);
    if (pid < 0) {
        close(errorPipe[0]);
        return -1;
    }
    int childError = 0;
    ssize_t count = 0;
    do {
        count = read(errorPipe[0], &childError, sizeof childError);
    } while (count < 0 && errno == EINTR);
    close(errorPipe[0]);
    if (count != 0) {
        waitpid(pid, nullptr, 0);
        return -1;
    }
    return pid;
}

int RunProgramToEnd(const std::string& program, const std::vector<std::string>& arguments,
                    std::chrono::milliseconds limit) {
    const pid_t pid = StartProgram(program, arguments, "/");
    if (pid <= 0) {
        return -1;
    }
    constexpr std::chrono::milliseconds kStep(10);
    int status = 0;
    for (auto waited = std::chrono::milliseconds(0);; waited += kStep) {
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid) {
            break;
        }
        if (ended < 0 && errno != EINTR) {
            return -1;
        }
        if (waited >= limit) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(kStep);
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace norvik
