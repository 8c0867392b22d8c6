/*
 * Reads the kernel's release numbers from uname or from the proc file, keeping only the leading
 * major and minor numbers. It also gives uname's machine name and says whether that name is one of
 * a fixed list of 64-bit processor names.
 */
#include "platform/machine/KernelInfo.h"

#include <sys/utsname.h>

#include <cstdio>

#include "platform/files/FileAccess.h"

namespace norvik {
namespace {

bool ParseRelease(const std::string& release, KernelVersion& version) {
    int major = 0;
    int minor = 0;
    // "5.15.0-91-generic" gives 5 and 15; "6" alone fails since both numbers are needed, and a
    // major of zero or below fails.
    if (std::sscanf(release.c_str(), "%d.%d", &major, &minor) != 2 || major <= 0) {
        return false;
    }
    version = {major, minor};
    return true;
}

}  // namespace

bool ReadKernelVersionFromUname(KernelVersion& version) {
    utsname names{};
    return uname(&names) == 0 && ParseRelease(names.release, version);
}

bool ReadKernelVersionFromProc(KernelVersion& version) {
    std::string release;
    // Only the first line is parsed, as the file ends with a newline.
    return ReadKernelFile("/proc/sys/kernel/osrelease", 4096, release) &&
           ParseRelease(release.substr(0, release.find('\n')), version);
}

std::string MachineName() {
    utsname names{};
    return uname(&names) == 0 ? names.machine : "";
}

bool Is64BitMachine(const std::string& machine) {
    // Names outside the list, such as "i686" or "armv7l", give false.
    for (const char* name : {"x86_64", "amd64", "ia64", "aarch64", "arm64", "ppc64", "ppc64le",
                             "s390x", "riscv64", "mips64", "loongarch64", "sparc64", "alpha"}) {
        if (machine == name) {
            return true;
        }
    }
    return false;
}

}  // namespace norvik
