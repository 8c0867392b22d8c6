#include "app/SetupEntry.h"

#include "system/DebugSettings.h"
#include "system/DocumentsPath.h"
#include "system/InstallLog.h"
#include "system/SystemVersion.h"

namespace norvik {
namespace {

constexpr char kSetupVersion[] = "1.0.6.0";

}  // namespace

int RunSetupProgram() {
    ILog& log = GetLog();
    log.Open(InstallLogPath());
    LogLine("Setup Init. Version %s", kSetupVersion);
    LogLine(Is64BitOS() ? "System Mode : x64" : "System Mode : x86");
    if (IsTestMode()) {
        LogLine("Test Mode : true\n");
    }
    LogLine("Exit app.");
    return 0;
}

}  // namespace norvik
