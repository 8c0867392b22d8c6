#pragma once

#include <string>

namespace norvik {

inline constexpr char kWindowMetricsKey[] = "Control Panel\\Desktop\\WindowMetrics";
inline constexpr char kShellIconSizeValue[] = "Shell Icon Size";

// Makes the desktop pick up new shortcuts, in two halves; nothing here fails the install. Like
// the broadcasts they stand for, refreshes are posted, not waited for: each half runs on a
// refresh thread of the process, after those asked for before it, and returns at once; the
// process waits for them before it ends.
// The desktop user's half: moves the user's "Shell Icon Size" one up and back (200 ms apart; a
// missing, unreadable or non-positive size counts as 32 and ends as "32"), then has the menu cache
// of the user's applications folder rebuilt where the machine has the tool for it.
void RefreshUserIcons();
// The machine's half: the all-users applications folder's menu cache and the desktop menus,
// side by side.
void RefreshSystemIcons();

// Returns once every refresh asked for so far has run.
void WaitForIconRefreshes();

}  // namespace norvik
