/*
 * Runs a program with standard input from /dev/null and with standard output and standard error
 * both on the write end of one pipe. It drains the read end on the calling thread until end of
 * file, then reaps the program for its exit code. A program named by path starts through
 * posix_spawn with a SpawnPlan; a program held as a descriptor is forked and started with fexecve,
 * and a second close-on-exec pipe tells whether its exec was reached.
 */
#include "platform/process/ProgramOutput.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/process/ExecArguments.h"

extern char** environ;

namespace norvik {
namespace {

// Closes the descriptors it holds when it goes out of scope.
class PipeEnds {
  public:
    PipeEnds() {
        // On failure both ends are -1, so IsOpen is false and the destructor closes nothing.
        if (pipe2(ends_, O_CLOEXEC) != 0) {
            ends_[0] = ends_[1] = -1;
        }
    }
    ~PipeEnds() {
        CloseWriteEnd();
        if (ends_[0] >= 0) {
            close(ends_[0]);
        }
    }
    PipeEnds(const PipeEnds&) = delete;
    PipeEnds& operator=(const PipeEnds&) = delete;

    bool IsOpen() const { return ends_[0] >= 0; }
    int ReadEnd() const { return ends_[0]; }
    int WriteEnd() const { return ends_[1]; }
    // Marking the end -1 lets the destructor call this again without closing twice.
    void CloseWriteEnd() {
        if (ends_[1] >= 0) {
            close(ends_[1]);
            ends_[1] = -1;
        }
    }

  private:
    int ends_[2];
};

// Holds posix_spawn's plan for the child's descriptors and folder.
class SpawnPlan {
  public:
    SpawnPlan() { ready_ = posix_spawn_file_actions_init(&actions_) == 0; }
    ~SpawnPlan() {
        if (ready_) {
            posix_spawn_file_actions_destroy(&actions_);
        }
    }
    SpawnPlan(const SpawnPlan&) = delete;
    SpawnPlan& operator=(const SpawnPlan&) = delete;

    bool Prepare(int outputEnd, const std::string& workingFolder) {
        // The child applies these in order: /dev/null on 0, the output end copied onto 1 and 2,
        // then every descriptor from 3 up closed. The pipe's own descriptors are closed too, since
        // 1 and 2 already hold copies. The first failing step stops the chain.
        ready_ = ready_ &&
                 posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY,
                                                  0) == 0 &&
                 posix_spawn_file_actions_adddup2(&actions_, outputEnd, STDOUT_FILENO) == 0 &&
                 posix_spawn_file_actions_adddup2(&actions_, outputEnd, STDERR_FILENO) == 0 &&
                 // Nothing else the setup holds open reaches the program.
                 posix_spawn_file_actions_addclosefrom_np(&actions_, STDERR_FILENO + 1) == 0;
        if (ready_ && !workingFolder.empty()) {
            ready_ = posix_spawn_file_actions_addchdir_np(&actions_, workingFolder.c_str()) == 0;
        }
        return ready_;
    }
    const posix_spawn_file_actions_t* Actions() const { return &actions_; }

  private:
    posix_spawn_file_actions_t actions_{};
    bool ready_ = false;
};

void ForwardOutput(int readEnd, const OutputReceiver& receiver) {
    char chunk[4096];
    for (;;) {
        // End of file comes only once every write end is closed, the parent's and the program's
        // included. Without a receiver the output is still read, so the program never blocks on a
        // full pipe.
        const ssize_t count = read(readEnd, chunk, sizeof chunk);
        if (count > 0) {
            if (receiver) {
                receiver(chunk, static_cast<std::size_t>(count));
            }
        } else if (count == 0 || errno != EINTR) {
            return;
        }
    }
}

// Closes every descriptor above 2 but the two given ones, which are close-on-exec.
void CloseAllBut(int first, int second) {
    // For example, with first 7 and second 4 this closes 3, then 5 to 6, then 8 upward; two equal
    // descriptors leave nothing between them to close.
    unsigned next = STDERR_FILENO + 1;
    for (const int keep : {std::min(first, second), std::max(first, second)}) {
        const unsigned kept = static_cast<unsigned>(keep);
        if (kept > next) {
            close_range(next, kept - 1, 0);
        }
        next = std::max(next, kept + 1);
    }
    close_range(next, ~0U, 0);
}

// Runs in the forked child: only system calls from here on. A failed exec reports its errno
// through the error pipe.
[[noreturn]] void BecomeSealedProgram(int programFd, char** arguments, int outputEnd, int errorPipe,
                                      const char* workingFolder) {
    const int input = open("/dev/null", O_RDONLY);
    // The original output end is not kept, so CloseAllBut closes it and leaves only the copies on
    // 1 and 2.
    bool ready = input >= 0 && dup2(input, STDIN_FILENO) >= 0 &&
                 dup2(outputEnd, STDOUT_FILENO) >= 0 && dup2(outputEnd, STDERR_FILENO) >= 0;
    CloseAllBut(programFd, errorPipe);
    // An empty workingFolder has a NUL first and keeps the caller's folder.
    if (ready && workingFolder[0] != '\0') {
        ready = chdir(workingFolder) == 0;
    }
    if (ready) {
        fexecve(programFd, arguments, environ);
    }
    const int error = errno;
    (void)!write(errorPipe, &error, sizeof error);
    _exit(127);
}

// Whether the child reached its exec: the close-on-exec error pipe then ends with nothing in it.
bool ReachedExec(PipeEnds& errorPipe) {
    // The parent's own write end must go first; while it stays open, the read never sees end of
    // file.
    errorPipe.CloseWriteEnd();
    int childError = 0;
    ssize_t count = 0;
    do {
        count = read(errorPipe.ReadEnd(), &childError, sizeof childError);
    } while (count < 0 && errno == EINTR);
    // Zero bytes means exec closed the child's end; an errno written by the child, or a read
    // error, counts as not reached.
    return count == 0;
}

int WaitForExitCode(pid_t pid) {
    int status = 0;
    // Retries when interrupted; any other error gives kProgramNotRun.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return kProgramNotRun;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : kProgramNotRun;
}

}  // namespace

int RunProgramForOutput(const std::string& program, const std::vector<std::string>& arguments,
                        const std::string& workingFolder, const OutputReceiver& receiver) {
    // A relative path is refused, so nothing is resolved against the current folder.
    if (program.empty() || program[0] != '/') {
        return kProgramNotRun;
    }
    PipeEnds output;
    SpawnPlan plan;
    if (!output.IsOpen() || !plan.Prepare(output.WriteEnd(), workingFolder)) {
        return kProgramNotRun;
    }
    std::vector<std::string> argumentTexts = ProgramAndArguments(program, arguments);
    std::vector<char*> argumentPointers = PointersOf(argumentTexts);

    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), plan.Actions(), nullptr, argumentPointers.data(),
                    environ) != 0) {
        return kProgramNotRun;
    }
    // Closed before reading, or end of file never arrives; draining before waiting keeps the
    // program from blocking on a full pipe.
    output.CloseWriteEnd();
    ForwardOutput(output.ReadEnd(), receiver);
    return WaitForExitCode(pid);
}

int RunSealedProgramForOutput(int programFd, const std::string& name,
                              const std::vector<std::string>& arguments,
                              const std::string& workingFolder, const OutputReceiver& receiver) {
    PipeEnds output;
    PipeEnds errorPipe;
    if (programFd < 0 || !output.IsOpen() || !errorPipe.IsOpen()) {
        return kProgramNotRun;
    }
    std::vector<std::string> argumentTexts = ProgramAndArguments(name, arguments);
    std::vector<char*> argumentPointers = PointersOf(argumentTexts);

    // The pointer list is built before fork, so the child only makes system calls.
    const pid_t pid = fork();
    if (pid == 0) {
        BecomeSealedProgram(programFd, argumentPointers.data(), output.WriteEnd(),
                            errorPipe.WriteEnd(), workingFolder.c_str());
    }
    output.CloseWriteEnd();
    if (pid < 0) {
        return kProgramNotRun;
    }
    // After a failed exec the child exits with 127; it is reaped here and its output dropped.
    if (!ReachedExec(errorPipe)) {
        WaitForExitCode(pid);
        return kProgramNotRun;
    }
    ForwardOutput(output.ReadEnd(), receiver);
    return WaitForExitCode(pid);
}

}  // namespace norvik
