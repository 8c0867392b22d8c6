#pragma once

#include "platform/files/PreparedFile.h"
#include "telemetry/CrashInfo.h"

namespace norvik {

// Gathers the system facts a dump carries and sets up how other threads hand over their
// registers. Call once before WriteMiniDump can run; not async-signal-safe.
void PrepareMiniDump();

// Writes a minidump of this process into the dump file, created anew (a link or an old file
// with its name is removed first, never followed; see PreparedFile): system information, the thread
// list with the registers and stack memory of every thread that can be stopped within a short wait
// (the crashing thread always), the loaded modules with their build ids, the modules' data
// segments, the exception with the signal and its address, and the memory map. False when the
// file cannot be created. Async-signal-safe: it allocates nothing and takes no lock.
bool WriteMiniDump(const CrashInfo& crash, const PreparedFile& dumpFile);

}  // namespace norvik
