// The three ways the setup starts, seen from outside on a private display: root alone stays one
// process; root with a desktop user behind it splits, and a plain user asks through pkexec (a
// setuid stand-in bind-mounted at /usr/bin/pkexec in a private mount namespace); in both the
// window's process is the desktop user's, every id of it, while a root helper runs the same
// program beside it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/Waiting.h"
#include "tests/system/DesktopUserAccount.h"

namespace norvik {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// ShownWindow matches this title exactly, so the refusal test's message box, whose title is
// shorter, is never taken for this window.
constexpr char kWindowTitle[] = "Norvik Zentaro Downloader Installer";
// The refusal test expects the setup's output to be this sentence and a line end, nothing else.
constexpr char kRightsNotGiven[] =
    "Installing Norvik Zentaro Downloader needs administrator rights, and they were not given.";

// RootAlone and RootWithSudoUid start the setup as this root test process; PlainUserThroughPkexec
// starts it as the desktop user inside a private mount namespace.
enum class Start { RootAlone, RootWithSudoUid, PlainUserThroughPkexec };

// The numbers of a "Uid:" or "Gid:" line of /proc/<pid>/status: real, effective, saved, file
// system.
std::vector<long> IdsOf(pid_t pid, const std::string& field) {
    // For a process that is gone, the stream fails, the loop never runs and the result is empty,
    // which matches no expected vector.
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::vector<long> ids;
    for (std::string line; std::getline(status, line);) {
        // The field is matched as a prefix of the line, so "Uid:" finds
        // "Uid:\t1000\t1000\t1000\t1000" and yields {1000, 1000, 1000, 1000}.
        if (line.compare(0, field.size(), field) == 0) {
            std::istringstream numbers(line.substr(field.size()));
            for (long id = 0; numbers >> id;) {
                ids.push_back(id);
            }
        }
    }
    return ids;
}

pid_t ParentOf(pid_t pid) {
    const std::string stat = testing::ReadTextFile("/proc/" + std::to_string(pid) + "/stat");
    // The command name in parentheses may itself hold spaces or ')', so the last ')' marks its
    // end. For "123 (sh) S 45 ..." this skips ") ", then reads state 'S' and parent 45. Without
    // any ')' the stream is empty and -1 comes back.
    const auto close = stat.rfind(')');
    std::istringstream rest(close == std::string::npos ? "" : stat.substr(close + 2));
    char state = 0;
    pid_t parent = -1;
    rest >> state >> parent;
    return parent;
}

std::vector<pid_t> ChildrenOf(pid_t pid) {
    const std::string id = std::to_string(pid);
    // This file lists only the children of the main thread, as pids separated by spaces.
    std::istringstream list(testing::ReadTextFile("/proc/" + id + "/task/" + id + "/children"));
    std::vector<pid_t> children;
    for (pid_t child = 0; list >> child;) {
        children.push_back(child);
    }
    return children;
}

bool RunsTheSetupAsRoot(pid_t pid) {
    std::error_code error;
    // An error, such as a process that ended between listing and checking, counts as not the root
    // helper; the canonical path lets a symlinked build path still match.
    const fs::path program = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
    return !error && program == fs::canonical(NORVIK_SETUP_BINARY) &&
           IdsOf(pid, "Uid:") == std::vector<long>{0, 0, 0, 0};
}

class StartModesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Making an account, setting a setuid bit and mounting all need root, so ordinary runs
        // skip rather than fail.
        if (geteuid() != 0) {
            GTEST_SKIP() << "needs root: accounts, a setuid stand-in, a mount namespace";
        }
        ASSERT_FALSE(display_.Name().empty());
        // The desktop user's home lies under this folder, so the folder must be searchable by
        // others for that user to reach the home.
        chmod(folder_.Path().c_str(), 0755);
        testing::MakeFolders(rootHome_);
        ASSERT_TRUE(person_.Made());
        // This root process created the home, and the setup running as the person must be able to
        // write its log there.
        ASSERT_EQ(chown(user_.Home().c_str(), person_.Uid(), person_.Gid()), 0);
        // Setuid only as root's own file on a file system that honours it.
        fs::copy_file(NORVIK_PKEXEC_STAND_IN, standIn_);
        // 04755 adds the setuid bit to rwxr-xr-x, so the copy runs as root, its owner, when the
        // plain user calls /usr/bin/pkexec.
        ASSERT_EQ(chmod(standIn_.c_str(), 04755), 0);
    }

    std::unique_ptr<testing::ChildProcess> StartSetup(Start start,
                                                      std::map<std::string, std::string> extra) {
        std::map<std::string, std::string> environment{{"DISPLAY", display_.Name()},
                                                       {"GDK_BACKEND", "x11"},
                                                       {"NO_AT_BRIDGE", "1"},
                                                       {"LC_ALL", "C.UTF-8"},
                                                       {"HOME", user_.Home()}};
        environment.insert(extra.begin(), extra.end());
        std::vector<std::string> command{NORVIK_SETUP_BINARY};
        if (start == Start::RootAlone) {
            // Root alone writes its log under rootHome_; the first test reads it back there and
            // checks that uid 0 owns it.
            environment["HOME"] = rootHome_;
        } else if (start == Start::RootWithSudoUid) {
            // The person's uid as text; the tests then expect the window side to run under exactly
            // that uid and gid.
            environment["SUDO_UID"] = person_.UidText();
        } else {
            // unshare -m gives the shell its own mount namespace, so the bind mount over
            // /usr/bin/pkexec is seen only there and by what it starts. setpriv then drops to the
            // person's uid and gid with no extra groups. "sh" fills $0 and the next four values
            // fill $1 to $4. 2>&1 puts error output where ReadOutput reads it. Each step execs the
            // next, so the started pid ends as the setup's own.
            command = {
                "/usr/bin/unshare",
                "-m",
                "/bin/sh",
                "-c",
                "mount --bind \"$1\" /usr/bin/pkexec && exec /usr/bin/setpriv --reuid=\"$2\" "
                "--regid=\"$3\" --clear-groups \"$4\" 2>&1",
                "sh",
                standIn_,
                person_.UidText(),
                std::to_string(person_.Gid()),
                NORVIK_SETUP_BINARY};
        }
        return std::make_unique<testing::ChildProcess>(command, environment);
    }

    std::string ShownWindow(const std::string& title) const {
        std::string id;
        // Polls every 100 ms for up to 30 s, and only the first id printed is kept. On a timeout
        // the empty id comes back and callers assert on it.
        testing::WaitUntil(
            [&] {
                std::istringstream(display_.RunTool({"/usr/bin/xdotool", "search", "--onlyvisible",
                                                     "--name", "^" + title + "$"})) >>
                    id;
                return !id.empty();
            },
            30s, 100ms);
        return id;
    }

    pid_t PidOf(const std::string& window) const {
        // Empty or unparsable output gives 0 from atol.
        return static_cast<pid_t>(
            std::atol(display_.RunTool({"/usr/bin/xdotool", "getwindowpid", window}).c_str()));
    }

    // Closes the first page by its close button; the setup's exit code.
    std::optional<int> Close(testing::ChildProcess& setup, const std::string& window) const {
        const testing::WindowPlace place = display_.PlaceOf(window);
        display_.RunTool({"/usr/bin/xdotool", "mousemove", "--sync", std::to_string(place.x + 608),
                          std::to_string(place.y + 10), "click", "1"});
        return setup.Wait(30s);
    }

    std::string LogIn(const std::string& home) const {
        // The setup's log path under a given home; tests read it and check its owner.
        return home + "/Documents/Norvik Zentaro Downloader/Log/install.log";
    }

    // A screen of 1280 by 1024 pixels.
    testing::PrivateDisplay display_{1280, 1024};
    // Members are built in declaration order. folder_ comes before user_, rootHome_ and standIn_,
    // which take paths from it, and user_ comes before person_, which takes its home.
    testing::TemporaryFolder folder_;
    testing::ScopedUserHome user_{folder_.Path()};
    const std::string rootHome_ = folder_ / "root-home";
    const std::string standIn_ = folder_ / "pkexec";
    testing::DesktopUserAccount person_{user_.Home()};
};

TEST_F(StartModesTest, TheWindowRunsAsTheDesktopUserBesideARootHelper) {
    struct Case {
        const char* name;
        Start start;
        bool root;  // the window's process is root's, and no helper runs beside it
    };
    const Case cases[] = {{"root alone", Start::RootAlone, true},
                          {"root with SUDO_UID", Start::RootWithSudoUid, false},
                          {"a plain user through pkexec", Start::PlainUserThroughPkexec, false}};
    // Each case starts, checks and closes its own setup before the next, so only one window with
    // this title is up at a time.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<testing::ChildProcess> setup = StartSetup(c.start, {});
        const std::string window = ShownWindow(kWindowTitle);
        ASSERT_FALSE(window.empty()) << "the window did not appear";
        const pid_t windowSide = PidOf(window);
        // All four ids (real, effective, saved and file system) must equal the expected one, so a
        // window that only switched its effective id fails.
        const long uid = c.root ? 0 : static_cast<long>(person_.Uid());
        const long gid = c.root ? 0 : static_cast<long>(person_.Gid());
        EXPECT_EQ(IdsOf(windowSide, "Uid:"), std::vector<long>(4, uid));
        EXPECT_EQ(IdsOf(windowSide, "Gid:"), std::vector<long>(4, gid));
        // The helper is looked for among the direct children and the parent, which covers a root
        // process that started the window as well as one the window started.
        std::vector<pid_t> beside = ChildrenOf(windowSide);
        beside.push_back(ParentOf(windowSide));
        const bool helper = std::any_of(beside.begin(), beside.end(), RunsTheSetupAsRoot);
        EXPECT_EQ(helper, !c.root);
        // Only the sudo case runs the window in a process other than the one started; root alone
        // and the pkexec exec chain keep the started pid.
        EXPECT_EQ(windowSide == setup->Pid(), c.start != Start::RootWithSudoUid);

        EXPECT_EQ(Close(*setup, window), std::optional<int>(0));
        const std::string log = LogIn(c.root ? rootHome_ : user_.Home());
        const std::string text = testing::ReadTextFile(log);
        // "Exit app.\n" is exactly 10 characters, and min keeps substr in range when the log is
        // shorter.
        EXPECT_EQ(text.substr(text.size() - std::min<std::size_t>(text.size(), 10)), "Exit app.\n");
        // uid 0 owns the log for root alone, and the person owns it in the other two cases.
        EXPECT_EQ(testing::OwnerOf(log), uid);
    }
}

// Under sudo -E the environment still names root's places; the window side takes the person's
// own from the account, so nothing is written where the environment points.
TEST_F(StartModesTest, UnderSudoKeepingRootsEnvironmentNothingIsWrittenWhereItPoints) {
    // Made only so the test can check that it stays empty.
    const std::string roots = folder_ / "roots-places";
    testing::MakeFolders(roots);
    // Started as root with SUDO_UID, with the XDG config and data folders pointing into roots.
    const std::unique_ptr<testing::ChildProcess> setup =
        StartSetup(Start::RootWithSudoUid, {{"HOME", roots},
                                            {"XDG_CONFIG_HOME", roots + "/config"},
                                            {"XDG_DATA_HOME", roots + "/data"}});
    const std::string window = ShownWindow(kWindowTitle);
    ASSERT_FALSE(window.empty()) << "the window did not appear";
    EXPECT_EQ(Close(*setup, window), std::optional<int>(0));
    // The log lands in the person's home and belongs to the person.
    EXPECT_EQ(testing::OwnerOf(LogIn(user_.Home())), static_cast<long>(person_.Uid()));
    // Anything written under the folders the environment names would make this non-empty.
    EXPECT_TRUE(fs::is_empty(roots));
}

// Refused (a dismissed password dialog): one sentence on the output and in a plain message box,
// "Exit app." in the log, exit code 1, nothing downloaded.
TEST_F(StartModesTest, RefusedRightsEndWithOneSentenceAndExitCodeOne) {
    // "refuse" travels in the environment down the pkexec chain and selects the refused case.
    const std::unique_ptr<testing::ChildProcess> setup =
        StartSetup(Start::PlainUserThroughPkexec, {{"NORVIK_PKEXEC_ANSWER", "refuse"}});
    // Only the message box carries this exact title.
    const std::string box = ShownWindow("Norvik Zentaro Downloader");
    ASSERT_FALSE(box.empty()) << "no message box";
    // Return on the focused box dismisses it, after which the setup must exit with code 1.
    display_.RunTool({"/usr/bin/xdotool", "windowfocus", "--sync", box, "key", "Return"});
    EXPECT_EQ(setup->Wait(30s), std::optional<int>(1));
    // ReadOutput sees both output streams because of the 2>&1 in StartSetup.
    EXPECT_EQ(setup->ReadOutput(5s), std::string(kRightsNotGiven) + "\n");
    const std::string text = testing::ReadTextFile(LogIn(user_.Home()));
    EXPECT_EQ(text.substr(text.size() - std::min<std::size_t>(text.size(), 10)), "Exit app.\n");
    // No download folder is the sign that nothing was fetched.
    EXPECT_FALSE(fs::exists(user_.Home() + "/Downloads"));
}

}  // namespace
}  // namespace norvik
