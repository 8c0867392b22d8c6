/*
 * Tests the install log. It covers the elapsed-time prefix, and ILog opening, which makes missing
 * folders, writes a banner and appends on every later open. It also covers the message callback,
 * which gets each written message unchanged even when the file can't be written, LogLine's printf
 * formatting with its length cut, and how a log file that is a link is handled when run as root.
 */
#include "system/InstallLog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/TextCodec.h"
#include "platform/files/FileAccess.h"
#include "system/DocumentsPath.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestDesktopUser.h"

namespace norvik {
namespace {

using testing::ReadTextFile;
using testing::TemporaryFolder;

// Open writes this on every open: two blank lines, a dash rule, then a time-stamped "Init Log
// OK.".
constexpr char kBanner[] =
    "\n\n----------------------------------------\n00:00:00 : Init Log OK.\n";

// Shared by all tests, so each test that checks it clears it first.
std::vector<std::string> received;
int Remember(const char* message) {
    received.emplace_back(message);
    return 0;
}

TEST(ElapsedPrefixTest, FormatsWholeSecondsSinceOpenWithoutWrappingHours) {
    struct Case {
        std::uint32_t elapsedMs;
        const char* prefix;
    };
    const Case cases[] = {
        {0, "00:00:00 : "},
        {999, "00:00:00 : "},
        {3000, "00:00:03 : "},
        {(3600 + 120 + 5) * 1000u, "01:02:05 : "},
        {25 * 3600 * 1000u, "25:00:00 : "},
        {100u * 3600 * 1000u + 61000, "100:01:01 : "},
    };
    // Whole seconds only, so 999 ms still reads 00:00:00. Hours don't wrap at 24 and may take
    // three digits. After the loop, 0xFFFFF000 to 0x00000B58 is 0x1000 + 0xB58 = 7000 ms across
    // the counter's wrap, which gives 00:00:07.
    for (const Case& c : cases) {
        EXPECT_EQ(ElapsedPrefix(1000, 1000 + c.elapsedMs), c.prefix) << c.elapsedMs;
    }
    // The tick counter wraps; elapsed time does not.
    EXPECT_EQ(ElapsedPrefix(0xFFFFF000u, 0x00000B58u), "00:00:07 : ");
}

TEST(InstallLogTest, OpenMakesFoldersAndWritesBannerAndLaterOpensAppend) {
    TemporaryFolder folder;
    const std::string path = folder / "Docs/Norvik Zentaro Downloader/Log/install.log";
    ILog log;
    // Open returns 1 and creates the missing Docs/.../Log folders.
    EXPECT_EQ(log.Open(ToWide(path)), 1);
    EXPECT_EQ(ReadTextFile(path), kBanner);

    // Write always adds a newline, so a message that already ends in "\n" leaves a blank line
    // after it.
    log.Write("Setup Init. Version 1.0.6.0");
    log.Write("Test Mode : true\n");
    ILog secondRun;
    // A second ILog on the same file appends with a fresh banner instead of truncating.
    secondRun.Open(ToWide(path));
    secondRun.Write("Exit app.");
    EXPECT_EQ(ReadTextFile(path), std::string(kBanner) +
                                      "00:00:00 : Setup Init. Version 1.0.6.0\n"
                                      "00:00:00 : Test Mode : true\n\n" +
                                      kBanner + "00:00:00 : Exit app.\n");
}

TEST(InstallLogTest, CallbackGetsExactMessageAlsoWhenFileCannotBeWritten) {
    TemporaryFolder folder;
    testing::WriteTextFile(folder / "blocker", "a file where a folder should be");
    received.clear();
    ILog log;
    // Open still returns 1 when a file blocks the folder path. Writes to the file then fail
    // quietly.
    EXPECT_EQ(log.Open(ToWide(folder / "blocker/Log/install.log")), 1);
    log.Write("before callback");
    // Only messages written while the callback is set reach it. They arrive verbatim, with their
    // newline and without the time prefix.
    log.SetLogCallback(&Remember);
    log.Write("Download_Dispatch Begining.\n");
    log.SetLogCallback(nullptr);
    log.Write("after callback");
    EXPECT_EQ(received, std::vector<std::string>{"Download_Dispatch Begining.\n"});
    EXPECT_FALSE(testing::PathExists(folder / "blocker/Log"));
}

// A callback set before Open sees every line of the log from the first.
TEST(InstallLogTest, CallbackSetBeforeOpenGetsTheFirstLine) {
    TemporaryFolder folder;
    received.clear();
    ILog log;
    // Set before Open, the callback also gets the banner's "Init Log OK." without prefix or
    // dashes.
    log.SetLogCallback(&Remember);
    log.Open(ToWide(folder / "install.log"));
    log.Write("Setup Init. Version 1.0.6.0");
    log.SetLogCallback(nullptr);
    EXPECT_EQ(received, (std::vector<std::string>{"Init Log OK.", "Setup Init. Version 1.0.6.0"}));
    EXPECT_EQ(ReadTextFile(folder / "install.log"),
              std::string(kBanner) + "00:00:00 : Setup Init. Version 1.0.6.0\n");
}

TEST(InstallLogTest, BeforeOpenOnlyTheCallbackSeesMessages) {
    received.clear();
    ILog log;
    log.SetLogCallback(&Remember);
    // Before Open, a Write reaches only the callback.
    log.Write("early");
    EXPECT_EQ(received, std::vector<std::string>{"early"});
}

TEST(InstallLogTest, LogLineFormatsWithPrintfRulesAndCutsOverlongMessages) {
    TemporaryFolder folder;
    const std::string path = folder / "install.log";
    // LogLine writes through the process-wide log that GetLog returns.
    GetLog().Open(ToWide(path));
    LogLine("Setup Init. Version %s", "1.0.6.0");
    LogLine("%s", std::string(20000, 'x').c_str());
    const std::string content = ReadTextFile(path);
    EXPECT_NE(content.find("00:00:00 : Setup Init. Version 1.0.6.0\n"), std::string::npos);
    // The 20000-character message is cut so that 12999 characters remain, and no run of 13000
    // appears anywhere.
    EXPECT_NE(content.find("00:00:00 : " + std::string(12999, 'x') + "\n"), std::string::npos);
    EXPECT_EQ(content.find(std::string(13000, 'x')), std::string::npos);
}

// A root login whose HOME leads into a home someone else controls writes no log line through
// that user's link; run by the user, the log goes where the user's own link leads.
TEST(InstallLogTest, ALinkedLogFileReceivesNoLinesFromRoot) {
    TemporaryFolder folder;
    testing::TestDesktopUser user(folder.Path());
    ASSERT_TRUE(user.Ready());
    // HOME points into the user's home, so InstallLogPath resolves there.
    user.Environment().Set("HOME", user.Home());
    const std::string logFolder = user.Home() + "/Documents/Norvik Zentaro Downloader/Log";
    // The log folder is made as the user, so the user owns it.
    ASSERT_TRUE(user.AsUser([&] { return MakeFolderTree(logFolder) == 0; }));
    const std::string path = ToNarrow(InstallLogPath());
    EXPECT_EQ(path, logFolder + "/install.log");
    const std::string secret = user.SystemRootFolder() + "/etc/secret";
    const testing::FileState before = testing::MakeGuardedFile(secret);
    // The user, not root, places a link at the log path that points to the guarded file.
    ASSERT_TRUE(user.AsUser([&] { return symlink(secret.c_str(), path.c_str()) == 0; }));

    ILog log;
    log.Open(ToWide(path));
    log.Write("Setup Init. Version 1.0.6.0");
    // As root, the guarded file must be unchanged. Run without root, the lines follow the link.
    if (testing::TestDesktopUser::RootRun()) {
        EXPECT_EQ(testing::StateOf(secret), before);
    } else {
        // Not run as root, the log goes where the user's own link leads, as it always did.
        EXPECT_NE(ReadTextFile(secret).find("Setup Init."), std::string::npos);
    }
}

}  // namespace
}  // namespace norvik
