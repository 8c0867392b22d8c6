// A program that installs the crash handler and then crashes on purpose, for the crash tests:
//   norvik_crash_probe HOW CRASH_URL [--no-log] [--no-run-id] [--crash-while-reporting]
//                      [--remove-before-crash] [--cut-mapping]
// HOW: null-write, abort or second-thread. Its run id is kProbeRunId unless --no-run-id.
#include <pthread.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "system/DocumentsPath.h"
#include "system/InstallLog.h"
#include "system/ProcessValues.h"
#include "telemetry/CrashHandler.h"
#include "text/Localization.h"

namespace {

constexpr char kProbeRunId[] = "00112233445566778899AABBCCDDEEFF";
std::atomic<bool> gQuit{false};
int* volatile gNowhere = nullptr;  // read at run time, so the compiler cannot drop the write

// The undefined-behaviour sanitizer would stop the program before the fault.
__attribute__((noinline, no_sanitize("undefined"))) void CrashByNullWrite() {
    *gNowhere = 42;
}

__attribute__((noinline)) void CrashByAbort() {
    std::abort();
}

__attribute__((noinline, no_sanitize("undefined"))) void CrashInWorker() {
    *gNowhere = 7;
}

__attribute__((noinline)) void CrashOnSecondThread() {
    std::thread worker(&CrashInWorker);
    worker.join();
}

// The log hands the crash line to this callback on the reporting thread.
int CrashWhileReporting(const char* message) {
    if (std::strstr(message, "CrashFilter") != nullptr) {
        CrashByNullWrite();
    }
    return 0;
}

// A file mapped from its first byte and then cut to nothing: reading the mapping faults.
void MapAFileAndCutIt() {
    char path[] = "/tmp/norvik-cut-mapping-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        return;
    }
    unlink(path);
    const std::vector<char> page(4096, 'x');
    if (write(fd, page.data(), page.size()) == static_cast<ssize_t>(page.size())) {
        mmap(nullptr, page.size(), PROT_READ, MAP_SHARED, fd, 0);
        static_cast<void>(ftruncate(fd, 0));
    }
    close(fd);
}

bool HasOption(int argc, char** argv, const char* option) {
    for (int index = 3; index < argc; ++index) {
        if (std::strcmp(argv[index], option) == 0) {
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        return 2;
    }
    const std::string how = argv[1];
    if (!HasOption(argc, argv, "--no-log")) {
        norvik::GetLog().Open(norvik::InstallLogPath());
        norvik::LogLine("Crash probe: %s", how.c_str());
    }
    if (!HasOption(argc, argv, "--no-run-id")) {
        norvik::RunId().Set(kProbeRunId);
    }
    norvik::SetupLanguage(nullptr, 0x0407);
    norvik::CrashHandlerSettings settings = HasOption(argc, argv, "--as-root-helper")
                                                ? norvik::RootHelperCrashHandlerSettings()
                                                : norvik::DefaultCrashHandlerSettings();
    settings.crashUrl = argv[2];
    norvik::InstallCrashHandler(settings);
    if (HasOption(argc, argv, "--crash-while-reporting")) {
        norvik::GetLog().SetLogCallback(&CrashWhileReporting);
    }
    if (HasOption(argc, argv, "--remove-before-crash")) {
        norvik::RemoveCrashHandler();
    }
    if (HasOption(argc, argv, "--cut-mapping")) {
        MapAFileAndCutIt();
    }
    // Idle threads, so the dump has more than the crashing one to show.
    std::vector<std::thread> idle;
    for (int index = 0; index < 2; ++index) {
        idle.emplace_back([] {
            while (!gQuit.load()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    if (how == "null-write") {
        CrashByNullWrite();
    } else if (how == "abort") {
        CrashByAbort();
    } else if (how == "second-thread") {
        CrashOnSecondThread();
    }
    gQuit = true;
    for (std::thread& thread : idle) {
        thread.join();
    }
    return 3;  // not crashed
}
