#include "system/RunningProductGuard.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "platform/TextCodec.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestDesktopUser.h"

namespace norvik {
namespace {

// Copies of a small program under the product's names, started by this test; the guard looks
// only at these, so it can never end a process the test did not start.
class RunningProductGuardTest : public ::testing::Test {
  protected:
    testing::TemporaryFolder folder;
    std::string programFolder = folder / "Norvik Zentaro Downloader";
    std::vector<pid_t> started;

    void TearDown() override {
        for (pid_t pid : started) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }

    RunningProductGuard Guard(const std::string& guardedFolder) const {
        return RunningProductGuard(ToWide(guardedFolder), [this] {
            std::vector<RunningProcess> ours;
            for (RunningProcess& process : ListRunningProcesses()) {
                if (std::find(started.begin(), started.end(), process.pid) != started.end()) {
                    ours.push_back(std::move(process));
                }
            }
            return ours;
        });
    }
    RunningProductGuard Guard() const { return Guard(programFolder); }

    // A copy of sleep at path (made once), run as path, or as startedAs when given; by the test's
    // own user, or by runAs.
    pid_t Start(const std::string& path, bool ignoreEndRequest = false,
                const std::string& startedAs = "", uid_t runAs = kUnknownUid) {
        if (!testing::PathExists(path)) {
            testing::WriteTextFile(path, testing::ReadTextFile("/bin/sleep"));
            chmod(path.c_str(), 0755);
        }
        const std::string argument0 = startedAs.empty() ? path : startedAs;
        const pid_t pid = fork();
        if (pid == 0) {
            if (ignoreEndRequest) {
                signal(SIGTERM, SIG_IGN);  // stays ignored across exec
            }
            if (runAs != kUnknownUid &&
                (setgroups(0, nullptr) != 0 || setgid(runAs) != 0 || setuid(runAs) != 0)) {
                _exit(126);
            }
            const char* const arguments[] = {argument0.c_str(), "60", nullptr};
            execv(path.c_str(), const_cast<char* const*>(arguments));
            _exit(127);
        }
        started.push_back(pid);
        WaitUntilRunning(pid, path, argument0);
        return pid;
    }

    // Until the child has replaced itself with the program. The kernel shows the new program a
    // moment before the new first argument, so both are waited for.
    static void WaitUntilRunning(pid_t pid, const std::string& path, const std::string& argument0) {
        for (int i = 0; i < 500; ++i) {
            for (const RunningProcess& process : ListRunningProcesses()) {
                if (process.pid == pid && process.imagePath == path &&
                    process.firstArgument == argument0) {
                    return;
                }
            }
            usleep(2000);
        }
    }

    // The signal that ended a child (which is then reaped), 0 when it still runs after a second.
    int EndSignal(pid_t pid) {
        int status = 0;
        for (int i = 0; i < 200; ++i) {
            if (waitpid(pid, &status, WNOHANG) == pid) {
                started.erase(std::find(started.begin(), started.end(), pid));
                return WIFSIGNALED(status) ? WTERMSIG(status) : -1;
            }
            usleep(5000);
        }
        return 0;
    }
};

TEST_F(RunningProductGuardTest, EachPassEndsOneCopyOfEachProgram) {
    const std::string elsewhere = folder / "elsewhere/Norvik Zentaro Downloader.exe";
    const pid_t first = Start(elsewhere);
    const pid_t second = Start(elsewhere);
    Guard().CloseRunningProducts();
    const int firstEnd = EndSignal(first);
    EXPECT_EQ(firstEnd, SIGTERM);
    EXPECT_TRUE(IsProcessRunning(second));
    std::uint32_t found = 0;
    ASSERT_TRUE(Guard().FindProcessByName(L"Norvik Zentaro Downloader.exe", found));
    EXPECT_EQ(found, static_cast<std::uint32_t>(second));

    Guard().CloseRunningProducts();
    EXPECT_EQ(EndSignal(second), SIGTERM);
    EXPECT_FALSE(Guard().FindProcessByName(L"Norvik Zentaro Downloader.exe", found));
    EXPECT_FALSE(Guard().KillProcessByName(L"Norvik Zentaro Downloader.exe"));
}

TEST_F(RunningProductGuardTest, NamesMatchWithoutCaseByProgramOrStartName) {
    const pid_t product = Start(folder / "a/Norvik Zentaro Downloader.exe");
    EXPECT_TRUE(Guard().KillProcessByName(L"NORVIK ZENTARO DOWNLOADER.EXE"));
    EXPECT_EQ(EndSignal(product), SIGTERM);

    // Started through a link of the product's name: the program's own name is another.
    const std::string program = folder / "b/updater";
    testing::WriteTextFile(program, testing::ReadTextFile("/bin/sleep"));
    chmod(program.c_str(), 0755);
    ASSERT_EQ(symlink(program.c_str(), (folder / "b/NorvikUpdate.exe").c_str()), 0);
    const pid_t updater = Start(program, false, folder / "b/NorvikUpdate.exe");
    std::uint32_t found = 0;
    ASSERT_TRUE(Guard().FindProcessByName(L"norvikupdate.exe", found));
    EXPECT_EQ(found, static_cast<std::uint32_t>(updater));
    EXPECT_FALSE(Guard().FindProcessByName(L"NorvikUpdate", found));
    Guard().CloseRunningProducts();
    EXPECT_EQ(EndSignal(updater), SIGTERM);
}

TEST_F(RunningProductGuardTest, SharedNameEndsOnlyTheProgramFoldersCopy) {
    const pid_t other = Start(folder / "OtherApp/QtWebEngineProcess.exe");
    const pid_t ours = Start(programFolder + "/bin/QtWebEngineProcess.exe");
    // The program folder as the user typed it: through a link and with a trailing separator.
    ASSERT_EQ(symlink(programFolder.c_str(), (folder / "typed").c_str()), 0);
    Guard(folder / "typed/").CloseRunningProducts();
    EXPECT_EQ(EndSignal(ours), SIGTERM);
    EXPECT_FALSE(Guard().KillProcessByName(L"QtWebEngineProcess.exe"));
    EXPECT_TRUE(IsProcessRunning(other));
    // A folder whose name only begins like the program folder's is another folder.
    const pid_t neighbour = Start(programFolder + " Old/QtWebEngineProcess.exe");
    EXPECT_FALSE(Guard().KillProcessByName(L"QtWebEngineProcess.exe"));
    EXPECT_TRUE(IsProcessRunning(neighbour));
}

TEST_F(RunningProductGuardTest, ProgramIgnoringTheRequestIsEndedAfterTheGrace) {
    const pid_t stubborn = Start(folder / "Ombrel.exe", true);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(Guard().KillProcessByName(L"Ombrel.exe"));
    EXPECT_GE(std::chrono::steady_clock::now() - start, kEndGrace);
    EXPECT_EQ(EndSignal(stubborn), SIGKILL);
}

// A name alone is no proof that a process is the product's: another user's program that only
// carries one (a sleep started as ".../NorvikUpdate.exe" in that user's home) keeps running, while
// root's and the desktop user's copies end. The shared name keeps its program-folder rule.
TEST_F(RunningProductGuardTest, NameAloneEndsOnlyWhatRootOrTheDesktopUserRuns) {
    if (!testing::TestDesktopUser::RootRun()) {
        GTEST_SKIP() << "other users' processes need root";
    }
    testing::TestDesktopUser desktopUser(folder / "desktop");
    ASSERT_TRUE(desktopUser.Ready());
    chmod(folder.Path().c_str(), 0755);
    const uid_t otherUser = 65534;
    const std::string sleeper = folder / "bin/sleeper";
    const std::string startedAs = "/home/other/NorvikUpdate.exe";
    const pid_t roots = Start(sleeper, false, startedAs);
    const pid_t desktopUsers = Start(sleeper, false, startedAs, desktopUser.Uid());
    const pid_t others = Start(sleeper, false, startedAs, otherUser);
    const pid_t othersInProgramFolder =
        Start(programFolder + "/QtWebEngineProcess.exe", false, "", otherUser);
    for (int pass = 0; pass < 3; ++pass) {
        Guard().CloseRunningProducts();
    }
    EXPECT_EQ(EndSignal(roots), SIGTERM);
    EXPECT_EQ(EndSignal(desktopUsers), SIGTERM);
    EXPECT_EQ(EndSignal(othersInProgramFolder), SIGTERM);
    EXPECT_TRUE(IsProcessRunning(others));
    std::uint32_t found = 0;
    EXPECT_TRUE(Guard().FindProcessByName(L"NorvikUpdate.exe", found));
}

// The process list is a moment old when a process is ended: an id that another program took
// meanwhile is never signalled.
TEST_F(RunningProductGuardTest, AnIdTakenByAnotherProgramIsNotSignalled) {
    const pid_t innocent = Start(folder / "bin/innocent");
    const std::string product = folder / "bin/NorvikReport.exe";
    const RunningProductGuard guard(ToWide(programFolder), [&] {
        RunningProcess seen;
        ReadRunningProcess(innocent, seen);
        seen.imagePath = product;
        seen.firstArgument = product;
        return std::vector<RunningProcess>{seen};
    });
    EXPECT_FALSE(guard.KillProcessByName(L"NorvikReport.exe"));
    EXPECT_EQ(EndSignal(innocent), 0) << "still running";
}

}  // namespace
}  // namespace norvik
