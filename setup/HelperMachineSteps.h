#pragma once

#include <memory>

#include "platform/files/UniqueFd.h"
#include "setup/IMachineSteps.h"

namespace norvik {

// The machine steps asked of the root helper over socket (MachineRecords.h): the helper's log
// lines are written to this process's log in the order they come, its unpack reports reach the
// caller's progress callback. Once the helper has gone, every step fails (the unpack with its
// failure report) and the log says so once.
std::unique_ptr<IMachineSteps> MakeHelperMachineSteps(UniqueFd socket);

// Waits for the helper's first record on socket; false when the other end closed (the helper
// never started: its start was refused or cancelled) or sent anything else.
bool WaitForHelperReady(int socket);

}  // namespace norvik
