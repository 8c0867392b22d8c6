#pragma once

#include "setup/IInstallObserver.h"

namespace norvik {

// The finished page's launch: logs "Run Qix!!! <main program>" and starts the installed
// product's main program with " --installmode" as the desktop user, never with the setup's
// rights.
void LaunchInstalledProduct(const InstallOutcome& outcome);

}  // namespace norvik
