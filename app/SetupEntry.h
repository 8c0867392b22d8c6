#pragma once

namespace norvik {

// The program's whole run from its command line: the start mode (StartMode.h) decides whether
// this process is the root helper, the window side with a helper, or both. Returns the exit
// code: 0, or 1 when no window can be shown (no display) or the administrator rights the install
// needs were not given.
int StartSetup(int argc, char** argv);

}  // namespace norvik
