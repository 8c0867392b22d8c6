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

// The desktop's stand-in for the settings-changed broadcast is the menu caches that desktops
// read.
void RebuildUserMenuCache() {
    RunDesktopTool(GetDesktopTools().updateDesktopDatabase, {UserApplicationsFolder()});
}

// The machine's caches, each tool on a thread of its own.
void RebuildSystemMenuCaches() {
    const DesktopTools tools = GetDesktopTools();
    std::thread allUsers(
        [&] { RunDesktopTool(tools.updateDesktopDatabase, {AllUsersApplicationsFolder()}); });
    RunDesktopTool(tools.xdgDesktopMenu, {"forceupdate"});
    allUsers.join();
}

// What the refreshes use is made first, so that it outlives the refreshers when the process ends
// and they run what is left.
IconRefresher& UserRefresher() {
    GetDesktopTools();
    static IconRefresher refresher(HoldIconSize, RebuildUserMenuCache);
    return refresher;
}

IconRefresher& SystemRefresher() {
    GetDesktopTools();
    static IconRefresher refresher([] {}, RebuildSystemMenuCaches);
    return refresher;
}

}  // namespace

void RefreshUserIcons() {
    UserRefresher().Post();
}

void RefreshSystemIcons() {
    SystemRefresher().Post();
}

void WaitForIconRefreshes() {
    UserRefresher().WaitUntilIdle();
    SystemRefresher().WaitUntilIdle();
}

}  // namespace norvik
