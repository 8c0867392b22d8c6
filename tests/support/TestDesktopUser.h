#pragma once

#include <sys/types.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/ScopedEnvironment.h"

namespace norvik::testing {

// The person at the desktop, for tests of a setup run as root through sudo. Run as root, it is
// an account made with useradd (its name holds "rootsafe") whose home is a folder of its own
// inside root, with the environment sudo leaves (SUDO_UID set, HOME root's), removed with userdel
// afterwards; meanwhile the process has root's group 0 as a supplementary group, as sudo leaves
// it. Run as a plain user, it stands for that user: the home is a folder of the user's
// and SUDO_UID is unset, so the same test shows what a setup not run as root does. Either way the
// system root is <root>/system and the temporary folder <root>/tmp, both root's alone when root.
class TestDesktopUser {
  public:
    explicit TestDesktopUser(const std::string& root);
    ~TestDesktopUser();
    TestDesktopUser(const TestDesktopUser&) = delete;
    TestDesktopUser& operator=(const TestDesktopUser&) = delete;

    static bool RootRun();
    // False when the account could not be made; the test then fails on its first assertion.
    bool Ready() const { return ready_; }
    uid_t Uid() const { return uid_; }
    gid_t Gid() const { return gid_; }
    const std::string& Home() const { return home_; }
    const std::string& SystemRootFolder() const { return systemRoot_; }
    const std::string& TemporaryFolder() const { return temporary_; }
    ScopedEnvironment& Environment() { return environment_; }

    // Runs action in a child process with the user's own ids and groups, as any program of the
    // user could; true when the action returned true.
    bool AsUser(const std::function<bool()>& action) const;

  private:
    ScopedEnvironment environment_;
    std::string name_;
    std::string home_;
    std::string systemRoot_;
    std::string temporary_;
    std::vector<gid_t> savedGroups_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    bool ready_ = false;
};

// While it lives, a root-run test process works with nobody's effective ids (65534), as the
// window side of a split works with the desktop user's; the saved ids stay root's, so root comes
// back when it ends. Not run as root, it changes nothing.
class AsWindowSideUser {
  public:
    AsWindowSideUser();
    ~AsWindowSideUser();
    AsWindowSideUser(const AsWindowSideUser&) = delete;
    AsWindowSideUser& operator=(const AsWindowSideUser&) = delete;

  private:
    bool changed_ = false;
};

// A file's bytes, mode and owner, to show that nothing reached it.
struct FileState {
    std::string bytes;
    mode_t mode = 0;
    uid_t uid = 0;
    gid_t gid = 0;

    bool operator==(const FileState& other) const {
        return bytes == other.bytes && mode == other.mode && uid == other.uid && gid == other.gid;
    }
};
FileState StateOf(const std::string& path);
void PrintTo(const FileState& state, std::ostream* out);

// A file nobody but its owner may write, as a root-only file is to a setup run as root: made by
// the test process with mode 0600 (group 0 may write it too with groupWritable, mode 0660).
FileState MakeGuardedFile(const std::string& path, bool groupWritable = false);

}  // namespace norvik::testing
