#pragma once

#include <sys/types.h>

namespace norvik {

// Small calls a signal handler may make: each is a system call and nothing more.

pid_t CurrentThreadId();
// Sleeps that long, going on after interruptions.
void SleepMilliseconds(long milliseconds);
// The monotonic clock in milliseconds.
long MonotonicMilliseconds();

}  // namespace norvik
