#pragma once

#include <string>

namespace norvik {

// Opens a web address in the desktop user's browser: the opener program (xdg-open) started by
// its absolute path, without a shell, with the address as its one argument, with the setup's own
// rights: the window side is the desktop user. Run as root nothing is opened, so no browser ever
// runs as root. False when nothing was started.
bool OpenWebAddress(const std::string& address);

// The program that opens addresses, "/usr/bin/xdg-open" unless replaced (tests put a program
// that records its arguments there).
void SetWebOpenerProgram(const std::string& program);

}  // namespace norvik
