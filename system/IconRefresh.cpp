#include "system/IconRefresh.h"

#include <chrono>
#include <climits>
#include <cstdlib>
#include <thread>

#include "platform/StatusCodes.h"
#include "platform/machine/UserFolders.h"
#include "system/CMyRegKey.h"
#include "system/DesktopTools.h"

namespace norvik {
namespace {

constexpr long kDefaultIconSize = 32;
constexpr std::chrono::milliseconds kIconSizeHold(200);

long ReadIconSize() {
    CMyRegKey key;
    std::string text;
    if (key.Create(HKEY_CURRENT_USER, kWindowMetricsKey) != ERROR_SUCCESS ||
        key.QueryValueString(kShellIconSizeValue, text) != ERROR_SUCCESS) {
        return kDefaultIconSize;
    }
    const long size = std::strtol(text.c_str(), nullptr, 10);
    return size > 0 && size < LONG_MAX ? size : kDefaultIconSize;
}

void WriteIconSize(long size) {
    CMyRegKey key;
    if (key.Create(HKEY_CURRENT_USER, kWindowMetricsKey) == ERROR_SUCCESS) {
        key.SetValueString(kShellIconSizeValue, std::to_string(size));
    }
}

}  // namespace

// The menu caches that desktops read are the stand-in for the settings-changed broadcast.
void RefreshUserIcons() {
    const long size = ReadIconSize();
    WriteIconSize(size + 1);
    std::this_thread::sleep_for(kIconSizeHold);
    WriteIconSize(size);
    RunDesktopTool(GetDesktopTools().updateDesktopDatabase, {UserApplicationsFolder()});
}

void RefreshSystemIcons() {
    const DesktopTools tools = GetDesktopTools();
    RunDesktopTool(tools.updateDesktopDatabase, {AllUsersApplicationsFolder()});
    RunDesktopTool(tools.xdgDesktopMenu, {"forceupdate"});
}

}  // namespace norvik
