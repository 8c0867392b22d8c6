#pragma once

#include <sys/types.h>
#include <sys/ucontext.h>

#include <cstdint>

namespace norvik {

// What a fatal signal tells about a crash: the stand-in for the exception information.
struct CrashInfo {
    int signal = 0;
    int code = 0;                    // the signal's si_code
    std::uint64_t faultAddress = 0;  // the faulting address, or the instruction's
    pid_t threadId = 0;              // the crashing thread
    const ucontext_t* context = nullptr;
};

}  // namespace norvik
