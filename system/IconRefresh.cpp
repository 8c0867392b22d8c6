#include "system/IconRefresh.h"

#include <chrono>
#include <climits>
#include <cstdlib>
#include <thread>

#include "platform/StatusCodes.h"
#include "platform/machine/UserFolders.h"
#include "system/CMyRegKey.h"
#include "system/DesktopTools.h"
#include "system/IconRefresher.h"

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

void HoldIconSize() {
    const long size = ReadIconSize();
    WriteIconSize(size + 1);
    std::this_thread::sleep_for(kIconSizeHold);
    WriteIconSize(size);
}

// The desktop's stand-in for the settings-changed broadcast: the menu caches that desktops read,
// each tool on a thread of its own.
void RefreshMenuCaches() {
    const DesktopTools tools = GetDesktopTools();
    std::thread user(
        [&] { RunDesktopTool(tools.updateDesktopDatabase, {UserApplicationsFolder()}, true); });
    std::thread allUsers([&] {
        RunDesktopTool(tools.updateDesktopDatabase, {AllUsersApplicationsFolder()}, false);
    });
    RunDesktopTool(tools.xdgDesktopMenu, {"forceupdate"}, false);
    user.join();
    allUsers.join();
}

IconRefresher& Refresher() {
    // What the refreshes use is made first, so that it outlives the refresher when the process
    // ends and the refresher runs what is left.
    GetDesktopTools();
    static IconRefresher refresher(HoldIconSize, RefreshMenuCaches);
    return refresher;
}

}  // namespace

void RefreshIcons() {
    Refresher().Post();
}

void WaitForIconRefreshes() {
    Refresher().WaitUntilIdle();
}

}  // namespace norvik
