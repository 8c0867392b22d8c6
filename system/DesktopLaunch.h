#pragma once

#include <string>

namespace norvik {

// Starts a program with its parameters (split on blanks, no shell) in directory (none: the
// setup's own). A root-run setup starts it as the desktop user, with that user's rights; a setup
// run by an ordinary user, or by root with no desktop user behind it, starts it directly.
// showCmd is kept for callers; windows here show as their program decides.
bool RunAsDesktopUser(const std::wstring& file, const std::wstring& parameters,
                      const std::wstring* directory, int showCmd);

}  // namespace norvik
