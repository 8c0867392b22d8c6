#pragma once

#include <sys/types.h>

#include "platform/files/UniqueFd.h"

namespace norvik {

// Where pkexec is: polkit's own program, which asks the person for an administrator's password.
inline constexpr char kPkexecProgram[] = "/usr/bin/pkexec";

// A plain user's way to the machine-wide steps: starts this program as the root helper through
// pkexec, with one end of a socket pair as the helper's standard input and output (descriptors
// pkexec keeps). True, with the window side's end and pkexec's process, once the helper has said
// it is ready; false when pkexec is missing or the request was cancelled or refused (pkexec
// reaped).
bool AskForRootHelper(UniqueFd& socket, pid_t& pkexec);

}  // namespace norvik
