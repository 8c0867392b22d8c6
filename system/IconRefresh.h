#pragma once

#include <string>

namespace norvik {

inline constexpr char kWindowMetricsKey[] = "Control Panel\\Desktop\\WindowMetrics";
inline constexpr char kShellIconSizeValue[] = "Shell Icon Size";

// Makes the desktop pick up new shortcuts, in two halves; nothing here fails the install.
// The desktop user's half: moves the user's "Shell Icon Size" one up and back (200 ms apart; a
// missing, unreadable or non-positive size counts as 32 and ends as "32"), then has the menu cache
// of the user's applications folder rebuilt where the machine has the tool for it.
void RefreshUserIcons();
// The machine's half, which follows: the all-users applications folder's menu cache and the
// desktop menus.
void RefreshSystemIcons();

}  // namespace norvik
