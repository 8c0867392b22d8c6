#pragma once

#include <string>

namespace norvik {

// Starts a program with its parameters (split on blanks, no shell) in directory (none: the
// setup's own), as a plain child with the setup's own rights: the window side is the desktop user
// already. Run as root (a root login with nobody behind it) it starts nothing and returns false,
// so the product never runs as root. showCmd is kept for callers; windows here show as their
// program decides. False when nothing was started.
bool RunAsDesktopUser(const std::wstring& file, const std::wstring& parameters,
                      const std::wstring* directory, int showCmd);

}  // namespace norvik
