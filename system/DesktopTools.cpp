/*
 * Holds one process-wide set of desktop tool paths behind a mutex, and runs a tool by path,
 * counting it as run only when it ends with exit code 0.
 */
#include "system/DesktopTools.h"

#include <chrono>
#include <mutex>

#include "platform/files/FileChecks.h"
#include "platform/process/ProcessLauncher.h"

namespace norvik {
namespace {

constexpr std::chrono::seconds kToolTimeLimit(10);

// Function-local statics are made on first call, so any caller, however early, finds the mutex and
// the tools in place.
std::mutex& ToolsMutex() {
    static std::mutex mutex;
    return mutex;
}

DesktopTools& ToolsInUse() {
    static DesktopTools tools;
    return tools;
}

}  // namespace

DesktopTools GetDesktopTools() {
    std::lock_guard<std::mutex> lock(ToolsMutex());
    return ToolsInUse();
}

void UseDesktopTools(const DesktopTools& tools) {
    std::lock_guard<std::mutex> lock(ToolsMutex());
    ToolsInUse() = tools;
}

bool RunDesktopTool(const std::string& tool, const std::vector<std::string>& arguments) {
    return IsRegularFile(tool) && RunProgramToEnd(tool, arguments, kToolTimeLimit) == 0;
}

}  // namespace norvik
