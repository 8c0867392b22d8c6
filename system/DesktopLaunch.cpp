#include "system/DesktopLaunch.h"

#include "platform/DesktopUser.h"
#include "platform/TextCodec.h"
#include "platform/process/ProcessLauncher.h"
#include "system/SystemVersion.h"

namespace norvik {

bool RunAsDesktopUser(const std::wstring& file, const std::wstring& parameters,
                      const std::wstring* directory, int /*showCmd*/) {
    const bool elevated = IsVistaOrLater() && IsAdmin();
    if (elevated && !FindDesktopUser()) {
        return false;
    }
    const pid_t pid = StartProgram(ToNarrow(file), SplitParameters(ToNarrow(parameters)),
                                   directory ? ToNarrow(*directory) : std::string(), elevated);
    return pid > 0;
}

}  // namespace norvik
