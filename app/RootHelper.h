#pragma once

#include "platform/files/UniqueFd.h"

namespace norvik {

// The root helper's whole run on socket: a scrubbed environment (a default PATH, root's HOME,
// the locale, the system root and the variable naming the desktop user, nothing else), the crash
// handler writing only into root's own folder, then the machine steps served until the window
// side closes its end. Returns the process's exit code (HelperEnd).
int ServeAsRootHelper(UniqueFd socket);

// The helper started through pkexec: its socket is standard input and output. Standard output is
// pointed at standard error first, so that nothing printed reaches the window side as a record.
int RunRootHelperOnStandardInput();

}  // namespace norvik
