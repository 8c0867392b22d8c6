#pragma once

#include <string>

namespace norvik {

struct KernelVersion {
    int major = 0;
    int minor = 0;
};

// The running kernel's release numbers from uname(); false when it cannot be read.
bool ReadKernelVersionFromUname(KernelVersion& version);
// The same from /proc/sys/kernel/osrelease, for when uname() is refused.
bool ReadKernelVersionFromProc(KernelVersion& version);
// uname()'s machine name ("x86_64", "aarch64", "i686" …); empty on failure.
std::string MachineName();
// Whether a machine name names a 64-bit processor.
bool Is64BitMachine(const std::string& machine);

}  // namespace norvik
