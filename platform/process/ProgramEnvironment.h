#pragma once

#include <string>
#include <vector>

#include "platform/DesktopUser.h"

namespace norvik {

// The environment of a program the setup starts to run as account, built from an allow-list and
// nothing else of the setup's own environment: HOME, USER and LOGNAME of the account, a default
// PATH, the locale (LANG, LC_*), DISPLAY, WAYLAND_DISPLAY (a name inside the runtime folder), the
// X authority file only when it is the account's own, and the runtime folder and session bus of
// the account's own session (/run/user/<uid>) when it has one. Each text is "NAME=value".
std::vector<std::string> ProgramEnvironment(const DesktopUser& account);

}  // namespace norvik
