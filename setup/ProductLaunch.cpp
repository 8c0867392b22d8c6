/*
 * Builds the main program's path from the outcome's folder and word size, logs it and starts it in
 * install mode as the desktop user.
 */
#include "setup/ProductLaunch.h"

#include "platform/TextCodec.h"
#include "system/DesktopLaunch.h"
#include "system/InstallLog.h"
#include "system/ProductPrograms.h"

namespace norvik {

void LaunchInstalledProduct(const InstallOutcome& outcome) {
    const std::wstring program = MainExecutablePath(outcome.programFolder, outcome.isX64);
    LogLine("Run Qix!!! %s", ToNarrow(program).c_str());
    RunAsDesktopUser(program, L" --installmode", nullptr, 1);
}

}  // namespace norvik
