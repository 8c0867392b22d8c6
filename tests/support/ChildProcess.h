#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace norvik::testing {

// A child process started without a shell, with extra environment variables, its standard
// output readable through a pipe; stopped by its process id when it goes.
class ChildProcess {
  public:
    // extraFdTarget, when given, is a descriptor number in the child whose writes come back
    // through *extraFdRead.
    ChildProcess(const std::vector<std::string>& argv,
                 const std::map<std::string, std::string>& env, int extraFdTarget = -1,
                 int* extraFdRead = nullptr);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }

    // Waits for the child to end; its exit code (128 + signal when killed), or nothing when it
    // still runs after limit.
    std::optional<int> Wait(std::chrono::milliseconds limit);
    // Everything the child wrote to its standard output until it closed it or limit passed.
    std::string ReadOutput(std::chrono::milliseconds limit);
    // SIGTERM, then SIGKILL after 5 s.
    void Stop();

  private:
    pid_t pid_ = -1;
    int output_ = -1;
};

}  // namespace norvik::testing
