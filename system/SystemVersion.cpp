/*
 * Answers questions about the running system: kernel version checks, the machine's word size, root
 * rights and free disk space. The version checks try one kernel version reader and fall back to
 * another.
 */
#include "system/SystemVersion.h"

#include <unistd.h>

#include "platform/TextCodec.h"
#include "platform/files/FreeSpace.h"
#include "platform/machine/KernelInfo.h"
#include "system/InstallLog.h"

namespace norvik {

bool Is64BitOS() {
    return Is64BitMachine(MachineName());
}

bool IsVistaOrLater() {
    KernelVersion version;
    return (ReadKernelVersionFromUname(version) || ReadKernelVersionFromProc(version)) &&
           version.major >= 3;
}

// Tries the first reader, then the second, and reads the second again when the major number is
// still 0; e.g. 3.2 and 4.0 give true, 3.1 gives false.
bool IsWin7OrLater() {
    KernelVersion version;
    if (ReadKernelVersionFromUname(version)) {
        LogLine("Window Version : %d,%d", version.major, version.minor);
    } else {
        LogLine("First get window version failed. Do second method.");
        if (ReadKernelVersionFromProc(version)) {
            LogLine("Window Version : %d,%d", version.major, version.minor);
        }
    }
    if (version.major == 0) {
        LogLine("Second get window version failed. Do third method.");
        ReadKernelVersionFromProc(version);
        LogLine("Window Version : %d,%d", version.major, version.minor);
    }
    return version.major > 3 || (version.major == 3 && version.minor >= 2);
}

bool IsAdmin() {
    return geteuid() == 0;
}

std::int64_t GetFreeSpaceMB(const std::wstring& folder) {
    std::uint64_t freeBytes = 0;
    if (!FreeBytesOfFolder(ToNarrow(folder), freeBytes)) {
        return 0;
    }
    // Whole MiB, rounded down: 5,000,000,000 free bytes give 4768.
    return static_cast<std::int64_t>(static_cast<double>(freeBytes) / 1024.0 / 1024.0);
}

}  // namespace norvik
