#pragma once

#include <cstdint>
#include <string>

namespace norvik {

// The kernel's word size: true on a 64-bit machine.
bool Is64BitOS();
// Kernel 3 or later.
bool IsVistaOrLater();
// Kernel 3.2 or later (the oldest the product supports); logs the version it found.
bool IsWin7OrLater();
// Running with root's rights.
bool IsAdmin();
// Free MiB of the file system holding the folder (nearest existing ancestor); 0 on failure.
std::int64_t GetFreeSpaceMB(const std::wstring& folder);

}  // namespace norvik
