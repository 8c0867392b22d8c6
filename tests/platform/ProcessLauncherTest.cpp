#include "platform/ProcessLauncher.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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

}  // namespace
}  // namespace norvik
