#pragma once

#include "setup/IMachineSteps.h"

namespace norvik {

// How serving the window side ended.
enum class HelperEnd {
    WindowSideClosed = 0,  // the window side closed its end: the normal end
    MalformedRequest = 2,  // a request failed its checks and was left undone
    AnswerNotSent = 3,     // the window side stopped listening
};

// The root helper's loop: says it is ready (a Ready record), then reads requests (MachineRecords.h)
// from socket until the window side closes it, checks each on its own and has steps carry it out,
// sending its log lines and unpack reports back as they happen, then its Done record. A malformed
// request ends the loop before anything of it is done; what is wrong goes to standard error.
HelperEnd ServeMachineSteps(int socket, IMachineSteps& steps);

}  // namespace norvik
