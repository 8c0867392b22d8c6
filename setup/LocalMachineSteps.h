#pragma once

#include <functional>
#include <memory>
#include <string>

#include "setup/IMachineSteps.h"
#include "system/RunningProductGuard.h"

namespace norvik {

// What the machine steps read beyond the request: the manifest that the taken setup file is
// digested against (this program's own, never one a caller sends) and the processes the guard
// and the first run's wait look at.
struct MachineStepSources {
    // The download manifest for the product's word size; false when there is none.
    std::function<bool(bool isX64, std::string& manifest)> readManifest;
    RunningProductGuard::ProcessSource processes;
};

// The machine steps done by this process itself: by the root helper, by a root login with no
// desktop user behind it, and by tests. The taken copy of the setup file lives in a private
// folder under the temporary folder and goes with the steps.
std::unique_ptr<IMachineSteps> MakeLocalMachineSteps(MachineStepSources sources);

}  // namespace norvik
