#pragma once

#include <sys/types.h>

#include <memory>

#include "platform/files/UniqueFd.h"
#include "setup/IMachineSteps.h"
#include "setup/LocalMachineSteps.h"

namespace norvik::testing {

// The root helper's loop in a child of the test process, serving local machine steps over a
// socket pair; the test keeps the window side's end, past the helper's Ready record.
class ForkedHelper {
  public:
    explicit ForkedHelper(MachineStepSources sources);
    // Closes the window side's end if still held and waits for the child.
    ~ForkedHelper();
    ForkedHelper(const ForkedHelper&) = delete;
    ForkedHelper& operator=(const ForkedHelper&) = delete;

    bool Started() const { return pid_ > 0; }
    // The window side's end, for raw records.
    int Socket() const { return socket_.Get(); }
    // The machine steps as the window side asks them of this helper (takes the socket).
    std::shared_ptr<IMachineSteps> Client();
    // Waits for the child (after the window side's end was closed or a malformed request) and
    // gives its exit code, -1 when it did not exit by itself within 10 s.
    int Wait();

  private:
    UniqueFd socket_;
    pid_t pid_ = -1;
    int exitCode_ = -1;
};

}  // namespace norvik::testing
