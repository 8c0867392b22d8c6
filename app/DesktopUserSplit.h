#pragma once

#include "platform/DesktopUser.h"

namespace norvik {

// Root with a desktop user behind it splits at once. The child gives up root for good (groups,
// gid, uid), becomes the user in a session of its own, without a controlling terminal, and starts
// this program anew as the window side, with the user's own environment (HOME, the locale, the
// display and session of the user; nothing else of root's) and its end of the socket pair; a
// fresh program holds nothing of root's memory. This process stays root as the helper, passes
// Ctrl+C and termination on to the window side, and ends with the window side's exit code.
int SplitForDesktopUser(const DesktopUser& user);

}  // namespace norvik
