#include "platform/process/ProcessTable.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "platform/process/ProcessLauncher.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/Waiting.h"

namespace norvik {
namespace {

TEST(ProcessTableTest, FindsProcessesByProgramNameIgnoringCaseAndEndsThem) {
    testing::TemporaryFolder folder;
    // A copy of sleep under the product's own executable name.
    const std::string program = folder / "Norvik Zentaro Downloader.exe";
    testing::WriteTextFile(program, testing::ReadTextFile("/bin/sleep"));
    chmod(program.c_str(), 0755);
    const pid_t pid = StartProgram(program, {"30"}, "");
    ASSERT_GT(pid, 0);

    // Other tests may run programs of that name meanwhile; only this folder's count here.
    std::vector<RunningProcess> found;
    for (const RunningProcess& process :
         FindProcessesByImageName("norvik zentaro DOWNLOADER.EXE")) {
        if (process.imagePath.rfind(folder.Path() + "/", 0) == 0) {
            found.push_back(process);
        }
    }
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].pid, pid);
    EXPECT_EQ(found[0].imagePath, program);
    EXPECT_TRUE(FindProcessesByImageName("Norvik Zentaro Downloader").empty());
    EXPECT_TRUE(IsProcessRunning(pid));

    ASSERT_TRUE(KillProcess(pid));
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_FALSE(IsProcessRunning(pid));
    EXPECT_FALSE(KillProcess(0));
}

TEST(ProcessTableTest, AZombieCountsAsEnded) {
    const pid_t child = fork();
    if (child == 0) {
        _exit(0);
    }
    // Exited, not yet reaped.
    EXPECT_TRUE(testing::WaitUntil([child] { return !IsProcessRunning(child); },
                                   std::chrono::seconds(2), std::chrono::milliseconds(10)));
    waitpid(child, nullptr, 0);
}

}  // namespace
}  // namespace norvik
