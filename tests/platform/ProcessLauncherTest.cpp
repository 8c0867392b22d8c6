#include "platform/process/ProcessLauncher.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <sstream>

#include "platform/DesktopUser.h"
#include "platform/process/ProgramOutput.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestDesktopUser.h"
#include "tests/support/Waiting.h"

namespace norvik {
namespace {

using testing::PathExists;
using testing::TemporaryFolder;
using testing::WaitForExit;

TEST(ProcessLauncherTest, ParametersSplitOnBlanksOnly) {
    EXPECT_EQ(SplitParameters("  --installmode  /ID:7 \"a b\" $(x);y "),
              (std::vector<std::string>{"--installmode", "/ID:7", "\"a", "b\"", "$(x);y"}));
    EXPECT_TRUE(SplitParameters("   ").empty());
}

TEST(ProcessLauncherTest, ArgumentsReachTheProgramLiterallyWithoutAShell) {
    TemporaryFolder folder;
    const pid_t pid = StartProgram("/usr/bin/touch", {"$(id);x", "two words"}, folder.Path());
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitForExit(pid), 0);
    EXPECT_TRUE(PathExists(folder / "$(id);x"));
    EXPECT_TRUE(PathExists(folder / "two words"));
}

TEST(ProcessLauncherTest, RelativeOrMissingProgramsAreNotStarted) {
    EXPECT_EQ(StartProgram("touch", {"x"}, ""), -1);
    EXPECT_EQ(StartProgram("/no/such/program", {}, ""), -1);
    EXPECT_EQ(StartProgram("/usr/bin/touch", {"x"}, "/no/such/folder"), -1);
}

// No identity changes on the way: the window side is the desktop user already, and a user named
// in the environment is nobody the program becomes.
TEST(ProcessLauncherTest, TheProgramRunsWithTheSetupsOwnRights) {
    TemporaryFolder folder;
    testing::ScopedEnvironment environment;
    environment.Set("SUDO_UID", "65534");
    const pid_t pid = StartProgram("/usr/bin/touch", {"made"}, folder.Path());
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitForExit(pid), 0);
    struct stat info {};
    ASSERT_EQ(stat((folder / "made").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, geteuid());
}

TEST(ProcessLauncherTest, RunToEndGivesTheExitCodeOrEndsAProgramThatOverstays) {
    const std::chrono::seconds limit(5);
    EXPECT_EQ(RunProgramToEnd("/bin/true", {}, limit), 0);
    EXPECT_EQ(RunProgramToEnd("/bin/sh", {"-c", "exit 3"}, limit), 3);
    EXPECT_EQ(RunProgramToEnd("/no/such/program", {}, limit), -1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunProgramToEnd("/bin/sleep", {"30"}, std::chrono::milliseconds(100)), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// What a program the window side starts sees, the window side being the desktop user with
// root's environment about it: the allow-listed names of the user's session, none of root's, in
// a session of its own without a terminal, reading nothing.
TEST(ProcessLauncherTest, TheDesktopUserGetsOnlyTheAllowListInASessionOfItsOwn) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root";
    }
    TemporaryFolder folder;
    testing::TestDesktopUser user(folder.Path());
    ASSERT_TRUE(user.Ready());
    const std::string rootsAuthority = folder / "root-xauthority";
    testing::MakeGuardedFile(rootsAuthority);
    const std::string usersAuthority = user.Home() + "/.Xauthority";
    testing::WriteTextFile(usersAuthority, "cookie");
    ASSERT_EQ(chown(usersAuthority.c_str(), user.Uid(), user.Gid()), 0);
    testing::ScopedEnvironment& environment = user.Environment();
    const std::map<std::string, std::string> roots = {
        {"NORVIK_ROOT_TOKEN", "secret"},
        {"http_proxy", "http://root:password@127.0.0.1:3128"},
        {"XDG_CONFIG_HOME", "/root/.config"},
        {"XDG_RUNTIME_DIR", "/run/user/0"},
        {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/0/bus"},
        {"LD_PRELOAD", "/root/hook.so"},
        {"PATH", "/root/bin:/usr/bin"},
        {"XAUTHORITY", rootsAuthority},
    };
    for (const auto& [name, value] : roots) {
        environment.Set(name, value);
    }
    environment.Set("LANG", "de_DE.UTF-8");
    environment.Set("LC_TIME", "en_GB.UTF-8");
    environment.Set("DISPLAY", ":93");
    environment.Set("WAYLAND_DISPLAY", "wayland-7");
    const std::string probe =
        "tr '\\0' '\\n' < /proc/$$/environ > environment; cat /proc/$$/stat > stat; "
        "readlink /proc/$$/fd/0 > input";
    ASSERT_TRUE(user.AsUser([&] {
        const pid_t pid = StartProgram("/bin/sh", {"-c", probe}, user.Home());
        return pid > 0 && WaitForExit(pid) == 0;
    }));

    std::map<std::string, std::string> seen;
    std::istringstream lines(testing::ReadTextFile(user.Home() + "/environment"));
    for (std::string line; std::getline(lines, line);) {
        seen[line.substr(0, line.find('='))] = line.substr(line.find('=') + 1);
    }
    const std::map<std::string, std::string> expected = {
        {"HOME", user.Home()},
        {"USER", UserOfUid(user.Uid())->name},
        {"LOGNAME", UserOfUid(user.Uid())->name},
        {"PATH", "/usr/local/bin:/usr/bin:/bin"},
        {"LANG", "de_DE.UTF-8"},
        {"LC_TIME", "en_GB.UTF-8"},
        {"DISPLAY", ":93"},
        {"WAYLAND_DISPLAY", "wayland-7"},
        {"XAUTHORITY", usersAuthority},
    };
    EXPECT_EQ(seen, expected);
    // "pid (comm) state ppid pgrp session tty_nr ...": its own session, no terminal.
    std::istringstream stat(testing::ReadTextFile(user.Home() + "/stat"));
    std::string processId, command, state, parent, group, session, terminal;
    stat >> processId >> command >> state >> parent >> group >> session >> terminal;
    EXPECT_EQ(session, processId);
    EXPECT_EQ(terminal, "0");
    EXPECT_EQ(testing::ReadTextFile(user.Home() + "/input"), "/dev/null\n");
}

// A descriptor the setup holds open, close-on-exec or not, never reaches a program it starts.
TEST(ProcessLauncherTest, NoDescriptorOfTheSetupReachesAProgram) {
    TemporaryFolder folder;
    testing::TestDesktopUser user(folder.Path());
    ASSERT_TRUE(user.Ready());
    const std::string secret = user.SystemRootFolder() + "/etc/secret";
    const testing::FileState before = testing::MakeGuardedFile(secret);
    constexpr int kLeaked = 9;
    const int opened = open(secret.c_str(), O_WRONLY | O_APPEND);  // deliberately inheritable
    ASSERT_EQ(dup2(opened, kLeaked), kLeaked);
    close(opened);
    const std::string probe = "ls /proc/self/fd; echo reached >&9";

    const pid_t pid =
        StartProgram("/bin/sh", {"-c", "ls /proc/self/fd > fds; echo reached >&9"}, user.Home());
    ASSERT_GT(pid, 0);
    WaitForExit(pid);
    std::string listed;
    RunProgramForOutput(
        "/bin/sh", {"-c", probe}, "",
        [&listed](const char* bytes, std::size_t count) { listed.append(bytes, count); });
    close(kLeaked);
    EXPECT_EQ(testing::StateOf(secret), before);
    EXPECT_EQ(listed.find("9\n"), std::string::npos) << listed;
    EXPECT_TRUE(PathExists(user.Home() + "/fds"));
    EXPECT_EQ(testing::ReadTextFile(user.Home() + "/fds").find("9\n"), std::string::npos);
}

}  // namespace
}  // namespace norvik
