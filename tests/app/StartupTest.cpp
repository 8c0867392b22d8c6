// Runs the real program the way a user starts it and reads back its install log.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "platform/process/ProgramOutput.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

namespace norvik {
namespace {

using testing::ReadTextFile;
using testing::TemporaryFolder;
using testing::WriteTextFile;

constexpr int kNoDisplay = 1;
const std::string kNoDisplaySentence = "no display: set DISPLAY or run under Xvfb\n";

// Runs the setup with this process's environment (the test's HOME and XDG folders) and no
// display, so it writes its start-up and shut-down lines without a window; its exit code and
// what it printed.
int RunSetup(const std::vector<std::string>& arguments, std::string* printed = nullptr) {
    testing::ScopedEnvironment noDisplay;
    noDisplay.Unset("DISPLAY");
    noDisplay.Unset("WAYLAND_DISPLAY");
    std::string output;
    const int code = RunProgramForOutput(
        NORVIK_SETUP_BINARY, arguments, "",
        [&](const char* bytes, std::size_t count) { output.append(bytes, count); });
    if (printed != nullptr) {
        *printed = output;
    }
    return code;
}

// The log without its time stamps, so lines can be compared exactly.
std::string Unstamped(const std::string& log) {
    return std::regex_replace(log, std::regex("(^|\n)\\d{2,}:\\d{2}:\\d{2} : "), "$1");
}

std::string LogOf(const testing::ScopedUserHome& user) {
    return ReadTextFile(user.Documents() + "/Norvik Zentaro Downloader/Log/install.log");
}

const std::string kSeparator = "\n\n" + std::string(40, '-') + "\n";
const std::string kSystemMode =
    std::string("System Mode : ") + (sizeof(void*) == 8 ? "x64" : "x86") + "\n";

TEST(StartupTest, FreshHomeGetsLogWithStartupLinesInOrderAndSecondRunAppends) {
    TemporaryFolder folder;
    testing::ScopedUserHome user(folder.Path());
    std::string printed;
    ASSERT_EQ(RunSetup({}, &printed), kNoDisplay);
    EXPECT_EQ(printed, kNoDisplaySentence);
    const std::string oneRun =
        kSeparator + "Init Log OK.\nSetup Init. Version 1.0.6.0\n" + kSystemMode + "Exit app.\n";
    EXPECT_EQ(Unstamped(LogOf(user)), oneRun);
    EXPECT_TRUE(std::regex_search(LogOf(user), std::regex("\n00:00:00 : Init Log OK.\n")));

    // Arguments change nothing.
    ASSERT_EQ(RunSetup({"/uninstall", "/SILENT"}), kNoDisplay);
    EXPECT_EQ(Unstamped(LogOf(user)), oneRun + oneRun);
}

TEST(StartupTest, TestModeLineOnlyWhenDebugKeyIsOne) {
    TemporaryFolder folder;
    testing::ScopedUserHome user(folder.Path());
    const std::string settings = user.Documents() + "/QixDebugConfig.ini";
    WriteTextFile(settings, "[root]\nsetup_test_mode=2\n");
    ASSERT_EQ(RunSetup({}), kNoDisplay);
    WriteTextFile(settings, "[root]\nsetup_test_mode=1\nshow_info_view=1\n");
    ASSERT_EQ(RunSetup({}), kNoDisplay);
    const std::string head =
        kSeparator + "Init Log OK.\nSetup Init. Version 1.0.6.0\n" + kSystemMode;
    EXPECT_EQ(Unstamped(LogOf(user)),
              head + "Exit app.\n" + head + "Test Mode : true\n\nExit app.\n");
}

TEST(StartupTest, NoUsableDocumentsFolderStillRunsToTheEnd) {
    TemporaryFolder folder;
    testing::ScopedUserHome user(folder.Path());
    WriteTextFile(user.Documents(), "a file where the Documents folder should be");
    EXPECT_EQ(RunSetup({}), kNoDisplay);
    EXPECT_EQ(ReadTextFile(user.Documents()), "a file where the Documents folder should be");
}

}  // namespace
}  // namespace norvik
