/*
 * Numbers every user-visible text with a fixed key. The values run from 0 to 52 without gaps, so
 * kTextKeyCount is one more than the last key and can bound loops or arrays indexed by key. Other
 * code refers to texts only by these numbers, so an existing value must not change.
 */
#pragma once

#include <cstdint>

namespace norvik {

// Every user-visible text, by a fixed number; any other 32-bit value names no text.
enum TextKey : std::int32_t {
    TXT_CLICK_TO_INSTALL = 0,
    TXT_CUSTOM = 1,
    TXT_ACCEPT = 2,
    TXT_LICENSE = 3,
    TXT_DESKTOP_SHORTCUT = 4,
    TXT_STARTMENU_SHORTCUT = 5,
    TXT_AUTORUN = 6,
    TXT_JOIN = 7,
    TXT_UEIP = 8,
    TXT_START_PRODUCT = 9,
    TXT_QUIT_CONFIRM = 10,
    TXT_OK = 11,
    TXT_CANCEL = 12,
    TXT_PRODUCT_RUNNING = 13,
    TXT_TRY_AGAIN = 14,
    TXT_FORCE_CLOSE = 15,
    TXT_QUICK_LAUNCH = 16,
    TXT_SELECT_FOLDER = 17,
    TXT_WHATS_NEW = 18,
    TXT_YES = 19,
    TXT_NO = 20,
    TXT_INSTALLING = 21,
    TXT_UNINSTALL_CONFIRM = 22,
    TXT_UNINSTALL = 23,
    TXT_KEEP_CONFIG = 24,
    TXT_UNINSTALLING = 25,
    TXT_UNINSTALL_DONE = 26,
    TXT_FINISH = 27,
    TXT_NO_XP = 28,
    TXT_NO_VISTA = 29,
    TXT_OS_UNSUPPORTED = 30,
    TXT_PATH_INVALID = 31,
    TXT_NO_SPACE = 32,
    TXT_NEED_64BIT = 33,
    TXT_64BIT_ONLY = 34,
    TXT_UNINSTALL_2 = 35,
    TXT_SC_UNINSTALL = 36,
    TXT_SC_APPLICATION = 37,
    TXT_SC_ONLINE = 38,
    TXT_SC_HOMEPAGE = 39,
    TXT_RESTART_CONFIRM = 40,
    TXT_RESTART_NOW = 41,
    TXT_DOWNLOAD_FAILED = 42,
    TXT_INSTALLER_OUTDATED = 43,
    TXT_DOWNLOADING = 44,
    TXT_CHECKING_DATA = 45,
    TXT_GATHERING_INFO = 46,
    TXT_SC_ONLINE_DESC = 47,
    TXT_SC_UNINSTALL_DESC = 48,
    TXT_LAUNCH = 49,
    TXT_AUTO_START = 50,
    TXT_DOWNLOADING_SETUP = 51,
    TXT_OFFICIAL = 52,
};

// Equals the last key plus one; it has to be raised with each key added at the end, or the new key
// falls outside the count.
inline constexpr std::int32_t kTextKeyCount = 53;

}  // namespace norvik
