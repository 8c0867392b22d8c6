#pragma once

#include <string>

namespace norvik {

// Starts a program with its parameters (split on blanks, no shell) in directory (none: the
// setup's own). A root-run setup starts it as the desktop user behind sudo or pkexec, with that
// user's rights and session (display, runtime folder); with no desktop user behind root it
// starts nothing and returns false, so the product never runs as root. A setup run by an
// ordinary user starts it directly. showCmd is kept for callers; windows here show as their
// program decides. False when nothing was started.
bool RunAsDesktopUser(const std::wstring& file, const std::wstring& parameters,
                      const std::wstring* directory, int showCmd);

}  // namespace norvik
