#include "system/DesktopLaunch.h"

#include "platform/TextCodec.h"
#include "platform/process/ProcessLauncher.h"
#include "system/SystemVersion.h"

namespace norvik {

bool RunAsDesktopUser(const std::wstring& file, const std::wstring& parameters,
                      const std::wstring* directory, int /*showCmd*/) {
    // The window side runs as the desktop user already. Root here is a root login with nobody
    // behind it, and the product never runs as root.
    if (IsVistaOrLater() && IsAdmin()) {
        return false;
    }
    const pid_t pid = StartProgram(ToNarrow(file), SplitParameters(ToNarrow(parameters)),
                                   directory ? ToNarrow(*directory) : std::string());
    return pid > 0;
}

}  // namespace norvik
