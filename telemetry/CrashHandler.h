#pragma once

#include <string>

#include "telemetry/CrashInfo.h"

namespace norvik {

// Where a crash is written and reported.
struct CrashHandlerSettings {
    std::string crashUrl;
    std::string appId;
    std::string dumpPath;
    std::string logPath;
};

// The crash service's address, the product name, "install.dmp" in the product's folder under
// Documents (made when missing) and the install log.
CrashHandlerSettings DefaultCrashHandlerSettings();
// The root helper's: the same service, "install.dmp" in a folder only root may enter,
// /var/lib/norvik-setup/crash under the system root (made 0700 when missing), and no log.
CrashHandlerSettings RootHelperCrashHandlerSettings();

// Puts the crash handler in place for SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT, running on
// an alternate stack on the calling thread. The first call prepares everything a crash needs
// (the dump's buffers, its path, the reporting thread) with the default settings or the ones
// given; later calls only put the handler back in place, cheaply enough for every message of
// the setup window.
void InstallCrashHandler();
void InstallCrashHandler(const CrashHandlerSettings& settings);

// Puts back the actions that were in place before the first install: a crash afterwards takes
// the system's default path.
void RemoveCrashHandler();

// The crash handling proper, on the crashing thread inside its signal handler: writes the
// dump, has the reporting thread upload it with the log, and waits for that (two minutes at
// most). Returns 1; the handler then ends the process with the signal's usual status. A crash
// while a crash is handled ends the process at once.
int CrashFilter(const CrashInfo& crash);

}  // namespace norvik
