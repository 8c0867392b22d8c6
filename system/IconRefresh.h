#pragma once

#include <string>

namespace norvik {

inline constexpr char kWindowMetricsKey[] = "Control Panel\\Desktop\\WindowMetrics";
inline constexpr char kShellIconSizeValue[] = "Shell Icon Size";

// Makes the desktop pick up new shortcuts: moves the user's "Shell Icon Size" one up and back
// (200 ms apart; a missing, unreadable or non-positive size counts as 32 and ends as "32"), then
// has the menu caches of both applications folders rebuilt where the machine has the tools for
// it, side by side. Like the broadcasts it stands for, the refresh is posted, not waited for: it
// runs on the process's refresh thread, after those asked for before it, and returns at once;
// the process waits for it before it ends. Nothing here fails the install.
void RefreshIcons();

// Returns once every refresh asked for so far has run.
void WaitForIconRefreshes();

}  // namespace norvik
