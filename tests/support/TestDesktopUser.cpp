/*
 * Creates the desktop user a test needs: as root, a fresh system account made with useradd and
 * removed with userdel; otherwise, the running user. Either way the environment and the folders
 * are set up under a given root. AsUser runs a check in a forked child under that user's ids.
 * AsWindowSideUser drops the effective ids to nobody for one scope. FileState records a file's
 * bytes, mode and owner so tests can compare a file before and after.
 */
#include "tests/support/TestDesktopUser.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/process/ProgramOutput.h"
#include "tests/support/TemporaryFolder.h"

namespace norvik::testing {
namespace {

std::string NewAccountName() {
    static std::atomic<int> counter{0};
    // The process id and the counter keep names apart both between test processes and within one.
    return "nzrootsafe" + std::to_string(getpid()) + "x" + std::to_string(counter++);
}

// useradd and userdel refuse while another one holds the account files' lock.
bool RunAccountTool(const std::string& program, const std::vector<std::string>& arguments) {
    // Up to 50 tries 200 ms apart, about ten seconds in all, before giving up.
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (RunProgramForOutput(program, arguments, "", nullptr) == 0) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return false;
}

}  // namespace

bool TestDesktopUser::RootRun() {
    return geteuid() == 0;
}

TestDesktopUser::TestDesktopUser(const std::string& root)
    : home_(root + "/home"), systemRoot_(root + "/system"), temporary_(root + "/tmp") {
    MakeFolders(home_);
    MakeFolders(systemRoot_);
    MakeFolders(temporary_);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "PKEXEC_UID", "SUDO_UID"}) {
        environment_.Unset(name);
    }
    environment_.Set("NORVIK_SYSTEM_ROOT", systemRoot_);
    environment_.Set("TMPDIR", temporary_);
    if (!RootRun()) {
        uid_ = geteuid();
        gid_ = getegid();
        environment_.Set("HOME", home_);
        ready_ = true;
        return;
    }
    // getgroups(0, nullptr) returns only the count; the second call fills the vector, which the
    // destructor puts back.
    savedGroups_.resize(static_cast<std::size_t>(getgroups(0, nullptr)));
    getgroups(static_cast<int>(savedGroups_.size()), savedGroups_.data());
    const gid_t rootGroup = 0;
    // From here on group 0 is the only supplementary group.
    setgroups(1, &rootGroup);
    // The user must be able to reach its home through the test's folder.
    chmod(root.c_str(), 0755);
    name_ = NewAccountName();
    if (!RunAccountTool("/usr/sbin/useradd", {"--no-create-home", "--home-dir", home_, "--shell",
                                              "/usr/sbin/nologin", "--user-group", name_})) {
        // A cleared name tells the destructor there is no account to delete; ready_ stays false.
        name_.clear();
        return;
    }
    const passwd* account = getpwnam(name_.c_str());
    if (account == nullptr) {
        return;
    }
    uid_ = account->pw_uid;
    gid_ = account->pw_gid;
    // The user counts as ready only when the home belongs to the new account and is closed to
    // everyone else.
    ready_ = chown(home_.c_str(), uid_, gid_) == 0 && chmod(home_.c_str(), 0700) == 0;
    // HOME stays root's while SUDO_UID names the account.
    environment_.Set("HOME", "/root");
    environment_.Set("SUDO_UID", std::to_string(uid_));
}

TestDesktopUser::~TestDesktopUser() {
    if (!name_.empty()) {
        RunAccountTool("/usr/sbin/userdel", {name_});
    }
    if (RootRun()) {
        setgroups(savedGroups_.size(), savedGroups_.data());
    }
}

bool TestDesktopUser::AsUser(const std::function<bool()>& action) const {
    const pid_t child = fork();
    if (child == 0) {
        // Groups and the group id are set before the user id, because after setuid the child may
        // no longer change them.
        if (RootRun() && (setgroups(1, &gid_) != 0 || setgid(gid_) != 0 || setuid(uid_) != 0)) {
            // _exit ends the child without running the parent's atexit handlers or flushing its
            // copied stdio buffers; code 2 means the ids could not be changed, and code 1 means
            // the action answered false.
            _exit(2);
        }
        _exit(action() ? 0 : 1);
    }
    int status = 0;
    // A failed fork (child below 0), or a child that ended by a signal, counts as false.
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
           WEXITSTATUS(status) == 0;
}

AsWindowSideUser::AsWindowSideUser() {
    constexpr uid_t kNobody = 65534;
    // The group is changed first, because once the effective user is nobody, setegid would be
    // refused.
    changed_ = geteuid() == 0 && setegid(kNobody) == 0 && seteuid(kNobody) == 0;
}

AsWindowSideUser::~AsWindowSideUser() {
    // The user id is restored before the group id, since only an effective root may set the group
    // back.
    if (changed_) {
        (void)!seteuid(0);
        (void)!setegid(0);
    }
}

FileState StateOf(const std::string& path) {
    FileState state;
    struct stat info {};
    // lstat describes a symlink itself; when it fails, mode and owner stay 0.
    if (lstat(path.c_str(), &info) == 0) {
        state.mode = info.st_mode;
        state.uid = info.st_uid;
        state.gid = info.st_gid;
    }
    state.bytes = ReadTextFile(path);
    return state;
}

void PrintTo(const FileState& state, std::ostream* out) {
    *out << "mode " << std::oct << state.mode << std::dec << ", owner " << state.uid << ":"
         << state.gid << ", bytes \"" << state.bytes << "\"";
}

FileState MakeGuardedFile(const std::string& path, bool groupWritable) {
    WriteTextFile(path, "nobody else writes here\n");
    chmod(path.c_str(), groupWritable ? 0660 : 0600);
    // As root the file is handed to 0:0, so only root, and group 0 under mode 0660, may write it;
    // otherwise the test process owns it.
    if (geteuid() == 0) {
        (void)!chown(path.c_str(), 0, 0);
    }
    return StateOf(path);
}

}  // namespace norvik::testing
