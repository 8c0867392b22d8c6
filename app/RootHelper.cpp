/*
 * Runs the root helper. The environment is cut down to a fixed PATH, root's HOME and a few checked
 * variables, the crash handler is installed, and local machine steps are served on the socket.
 * When started through pkexec, the socket is first moved off standard input, and the standard
 * streams are repointed.
 */
#include "app/RootHelper.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/DesktopUser.h"
#include "platform/process/ProcessTable.h"
#include "setup/InstallSequence.h"
#include "setup/LocalMachineSteps.h"
#include "setup/MachineHelper.h"
#include "telemetry/CrashHandler.h"

namespace norvik {
namespace {

constexpr char kHelperPath[] = "/usr/sbin:/usr/bin:/sbin:/bin";

// A locale name as the C library reads one: no path, nothing a shell would read.
bool IsPlainLocaleName(const std::string& value) {
    // Every character must be a letter, a digit or one of _ . - @, so "en_US.UTF-8" passes while
    // "../x" fails on the slash.
    for (const char c : value) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '_' || c == '.' || c == '-' || c == '@';
        if (!plain) {
            return false;
        }
    }
    // An empty value is refused as well.
    return !value.empty();
}

void ScrubEnvironment() {
    // Values are copied out first, since the pointers getenv returned do not outlive clearenv.
    std::vector<std::pair<std::string, std::string>> kept;
    for (const char* name :
         {"NORVIK_SYSTEM_ROOT", "SUDO_UID", "PKEXEC_UID", "LANG", "LC_ALL", "LC_MESSAGES"}) {
        const char* value = std::getenv(name);
        // Only the three locale names start with 'L', so they alone get the character check; the
        // others are kept as they are.
        const bool locale = name[0] == 'L';
        if (value != nullptr && (!locale || IsPlainLocaleName(value))) {
            kept.emplace_back(name, value);
        }
    }
    clearenv();
    setenv("PATH", kHelperPath, 1);
    const std::optional<DesktopUser> root = UserOfUid(0);
    setenv("HOME", root && !root->home.empty() ? root->home.c_str() : "/root", 1);
    for (const auto& [name, value] : kept) {
        setenv(name.c_str(), value.c_str(), 1);
    }
}

}  // namespace

int ServeAsRootHelper(UniqueFd socket) {
    ScrubEnvironment();
    InstallCrashHandler(RootHelperCrashHandlerSettings());
    const std::unique_ptr<IMachineSteps> steps =
        MakeLocalMachineSteps({ReadEmbeddedManifest, ListRunningProcesses});
    return static_cast<int>(ServeMachineSteps(socket.Get(), *steps));
}

int RunRootHelperOnStandardInput() {
    // Copied to descriptor 3 or above, so standard input can then point at /dev/null while the
    // socket stays open.
    UniqueFd socket(fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
    const int nothing = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (!socket.IsOpen() || nothing < 0 || dup2(nothing, STDIN_FILENO) < 0 ||
        dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        return 1;
    }
    close(nothing);
    return ServeAsRootHelper(std::move(socket));
}

}  // namespace norvik
