/*
 * Spawns a program without a shell using posix_spawn. The child gets the parent's environment with
 * the names in env replaced, standard input from /dev/null, and standard output on a pipe.
 * Optionally, one more pipe is mapped to a chosen descriptor number in the child. The pipes are
 * created close-on-exec, so only the copies placed by dup2 survive into the child. Wait polls
 * waitpid every 20 ms and clears pid_ once the child is reaped. Stop escalates from SIGTERM to
 * SIGKILL, and the destructor stops the child and closes the output pipe.
 */
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

extern char** environ;

namespace norvik::testing {

using Clock = std::chrono::steady_clock;

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::map<std::string, std::string>& env, int extraFdTarget,
                           int* extraFdRead) {
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        // A variable's name is the text before its first '='; parent entries whose name env
        // overrides are dropped so each name appears once.
        if (env.count(text.substr(0, text.find('='))) == 0) {
            environment.push_back(text);
        }
    }
    for (const auto& [name, value] : env) {
        environment.push_back(name + "=" + value);
    }
    int output[2];
    int extra[2] = {-1, -1};
    // If a pipe cannot be made, pid_ stays -1 and Started() reports false.
    if (pipe2(output, O_CLOEXEC) != 0 || (extraFdRead != nullptr && pipe2(extra, O_CLOEXEC) != 0)) {
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, output[1], 1);
    if (extraFdRead != nullptr) {
        posix_spawn_file_actions_adddup2(&actions, extra[1], extraFdTarget);
    }
    std::vector<char*> args;
    for (const std::string& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : environment) {
        envp.push_back(const_cast<char*>(entry.c_str()));
    }
    envp.push_back(nullptr);
    // posix_spawn does no PATH search, so argv[0] must be a path to the program.
    if (posix_spawn(&pid_, argv[0].c_str(), &actions, nullptr, args.data(), envp.data()) != 0) {
        pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its write end so ReadOutput sees end of file once the child and anything it
    // started close theirs.
    close(output[1]);
    output_ = output[0];
    if (extraFdRead != nullptr) {
        close(extra[1]);
        *extraFdRead = extra[0];
    }
}

ChildProcess::~ChildProcess() {
    Stop();
    if (output_ >= 0) {
        close(output_);
    }
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (pid_ > 0) {
        int status = 0;
        // WNOHANG keeps the loop polling. pid_ is reset after reaping so later Wait or Stop calls
        // never signal a reused id.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            // A child killed by SIGTERM (15) yields 128 + 15 = 143.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (Clock::now() > deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Nothing is returned when no child was started or it was already reaped.
    return std::nullopt;
}

std::string ChildProcess::ReadOutput(std::chrono::milliseconds limit) {
    std::string text;
    const auto deadline = Clock::now() + limit;
    char buffer[4096];
    while (Clock::now() < deadline) {
        pollfd ready{output_, POLLIN, 0};
        // Polls in 50 ms steps until the deadline; a read of 0 bytes is end of file and ends the
        // loop early.
        if (poll(&ready, 1, 50) <= 0) {
            continue;
        }
        const ssize_t count = read(output_, buffer, sizeof buffer);
        if (count <= 0) {
            break;
        }
        text.append(buffer, static_cast<std::size_t>(count));
    }
    return text;
}

void ChildProcess::Stop() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        // Wait clears pid_ when the child has ended, so SIGKILL is sent only to a child still
        // running after 5 s.
        if (!Wait(std::chrono::seconds(5))) {
            kill(pid_, SIGKILL);
            Wait(std::chrono::seconds(5));
        }
    }
}

}  // namespace norvik::testing
