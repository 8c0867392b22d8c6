#include "platform/ProcessLauncher.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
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
    const pid_t pid =
        StartProgram("/usr/bin/touch", {"$(id);x", "two words"}, folder.Path(), false);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitForExit(pid), 0);
    EXPECT_TRUE(PathExists(folder / "$(id);x"));
    EXPECT_TRUE(PathExists(folder / "two words"));
}

TEST(ProcessLauncherTest, RelativeOrMissingProgramsAreNotStarted) {
    EXPECT_EQ(StartProgram("touch", {"x"}, "", false), -1);
    EXPECT_EQ(StartProgram("/no/such/program", {}, "", false), -1);
    EXPECT_EQ(StartProgram("/usr/bin/touch", {"x"}, "/no/such/folder", false), -1);
}

TEST(ProcessLauncherTest, RootStartsTheProgramAsTheDesktopUser) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root";
    }
    TemporaryFolder folder;
    chmod(folder.Path().c_str(), 0777);
    testing::ScopedEnvironment environment;
    environment.Set("SUDO_UID", "65534");
    const pid_t pid = StartProgram("/usr/bin/touch", {"made-by-user"}, folder.Path(), true);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitForExit(pid), 0);
    struct stat info {};
    ASSERT_EQ(stat((folder / "made-by-user").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);

    const pid_t asRoot = StartProgram("/usr/bin/touch", {"made-by-root"}, folder.Path(), false);
    ASSERT_GT(asRoot, 0);
    EXPECT_EQ(WaitForExit(asRoot), 0);
    ASSERT_EQ(stat((folder / "made-by-root").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 0u);
}

TEST(ProcessLauncherTest, RunToEndGivesTheExitCodeOrEndsAProgramThatOverstays) {
    const std::chrono::seconds limit(5);
    EXPECT_EQ(RunProgramToEnd("/bin/true", {}, false, limit), 0);
    EXPECT_EQ(RunProgramToEnd("/bin/sh", {"-c", "exit 3"}, false, limit), 3);
    EXPECT_EQ(RunProgramToEnd("/no/such/program", {}, false, limit), -1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunProgramToEnd("/bin/sleep", {"30"}, false, std::chrono::milliseconds(100)), -1);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(ProcessLauncherTest, TheDesktopUserGetsNoneOfRootsSession) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root";
    }
    TemporaryFolder folder;
    chmod(folder.Path().c_str(), 0777);
    testing::ScopedEnvironment environment;
    environment.Set("SUDO_UID", "65534");
    environment.Set("XDG_RUNTIME_DIR", "/run/user/0");
    environment.Set("DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/0/bus");
    environment.Set("NORVIK_KEPT", "yes");
    const pid_t pid = StartProgram("/bin/sh", {"-c", "env > environment"}, folder.Path(), true);
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitForExit(pid), 0);
    const std::string seen = testing::ReadTextFile(folder / "environment");
    EXPECT_EQ(seen.find("/run/user/0"), std::string::npos);
    EXPECT_NE(seen.find("NORVIK_KEPT=yes"), std::string::npos);
}

}  // namespace
}  // namespace norvik
