/*
 * Creates and removes a throwaway system account for tests by running useradd and userdel, and
 * retries each of them while they fail. It also gives two helpers: one runs a check in a forked
 * child under a given uid and gid, and the other reads a path's owner without following links. The
 * constructor adds the account only when the process runs as root. In every other case uid_ and
 * gid_ stay 0, and Made reports that as failure. The destructor runs userdel by name whenever the
 * process is root.
 */
#include "tests/system/DesktopUserAccount.h"

#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/process/ProgramOutput.h"
#include "platform/process/UserDrop.h"

namespace norvik::testing {
namespace {

// useradd and userdel give up while another test holds the account files' lock: try again.
int RunQuietly(const std::string& program, const std::vector<std::string>& arguments) {
    int exitCode = kProgramNotRun;
    // Makes at most 50 attempts with 100 ms between them, so about 4.9 seconds of waiting before
    // the last exit code is returned.
    for (int attempt = 0; attempt < 50 && exitCode != 0; ++attempt) {
        if (attempt > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // Empty input, and a callback that discards all output.
        exitCode = RunProgramForOutput(program, arguments, "", [](const char*, std::size_t) {});
    }
    return exitCode;
}

}  // namespace

DesktopUserAccount::DesktopUserAccount(const std::string& home)
    : name_("nvk-system-" + std::to_string(getpid())) {
    // If the process isn't root or useradd fails, uid_ and gid_ stay at 0, so Made returns false.
    if (geteuid() != 0 ||
        RunQuietly("/usr/sbin/useradd", {"--no-create-home", "--home-dir", home, "--shell",
                                         "/usr/sbin/nologin", "--user-group", name_}) != 0) {
        return;
    }
    // A failed lookup after useradd also leaves both ids at 0.
    if (const passwd* entry = getpwnam(name_.c_str())) {
        uid_ = entry->pw_uid;
        gid_ = entry->pw_gid;
    }
}

DesktopUserAccount::~DesktopUserAccount() {
    if (geteuid() == 0) {
        RunQuietly("/usr/sbin/userdel", {name_});
    }
}

bool RunAsAccount(uid_t uid, gid_t gid, const std::function<bool()>& action) {
    const pid_t child = fork();
    if (child == 0) {
        // Only a root child drops to the account, for good and with its group as the only one. A
        // child that isn't root runs the action as itself. Exit code 2 means the drop failed, and
        // 1 means the action returned false.
        if (geteuid() == 0 && !DropToUserForGood(uid, gid, {gid})) {
            _exit(2);
        }
        // _exit ends the child without running the parent's copied atexit handlers or static
        // destructors.
        _exit(action() ? 0 : 1);
    }
    int status = 0;
    // A failed fork (-1), a failed wait or a child killed by a signal all give false. Only a
    // normal exit with code 0 gives true.
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

long OwnerOf(const std::string& path) {
    struct stat info {};
    // lstat reports the owner of a link itself, not of its target. Any failure, including a
    // missing path, gives -1.
    return lstat(path.c_str(), &info) == 0 ? static_cast<long>(info.st_uid) : -1;
}

}  // namespace norvik::testing
