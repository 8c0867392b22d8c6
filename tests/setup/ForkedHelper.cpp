#include "tests/setup/ForkedHelper.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <thread>

#include "platform/process/RecordSocket.h"
#include "setup/HelperMachineSteps.h"
#include "setup/MachineHelper.h"

namespace norvik::testing {

ForkedHelper::ForkedHelper(MachineStepSources sources) {
    UniqueFd helperEnd;
    if (!MakeRecordSocketPair(socket_, helperEnd)) {
        return;
    }
    pid_ = fork();
    if (pid_ == 0) {
        socket_.Reset();
        std::unique_ptr<IMachineSteps> steps = MakeLocalMachineSteps(std::move(sources));
        const HelperEnd end = ServeMachineSteps(helperEnd.Get(), *steps);
        steps.reset();  // the taken copy goes
        _exit(static_cast<int>(end));
    }
    if (pid_ > 0 && !WaitForHelperReady(socket_.Get())) {
        socket_.Reset();
    }
}

ForkedHelper::~ForkedHelper() {
    socket_.Reset();
    if (Wait() < 0 && pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

std::shared_ptr<IMachineSteps> ForkedHelper::Client() {
    return MakeHelperMachineSteps(std::move(socket_));
}

int ForkedHelper::Wait() {
    if (pid_ <= 0 || exitCode_ >= 0) {
        return exitCode_;
    }
    for (int step = 0; step < 1000; ++step) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return exitCode_;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}

}  // namespace norvik::testing
