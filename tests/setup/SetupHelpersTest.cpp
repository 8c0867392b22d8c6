// The setup window's small helpers: client ids on web addresses, the program folder for a picked
// folder, the download's file name, the install id and the finish page.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "norvik/DeploymentSettings.h"
#include "platform/TextCodec.h"
#include "setup/ClientIds.h"
#include "setup/DownloadTarget.h"
#include "setup/FinishPage.h"
#include "setup/FolderChoice.h"
#include "setup/InstallId.h"
#include "system/Identifiers.h"
#include "system/OldVersion.h"
#include "system/WebAddressOpener.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestDesktopUser.h"
#include "tests/support/Waiting.h"

namespace norvik {
namespace {

TEST(ClientIdsTest, MachineIdComesFirstInEveryQuery) {
    // The expected ids are built by Base64Encode of the second argument, so the tests check both
    // the encoding and where the id is placed.
    const std::string id = Base64Encode("00-11-22-33-44-55");
    struct Case {
        std::string address;
        std::string decorated;
    };
    const Case cases[] = {
        {"https://www.zentaro.example/user-license-agreement?source=client",
         "https://www.zentaro.example/user-license-agreement?client_m=" + id + "&source=client"},
        {"https://www.zentaro.example/", "https://www.zentaro.example/?client_m=" + id},
        {"https://x.example/?a=1?b=2",
         "https://x.example/?client_m=" + id + "&a=1?client_m=" + id + "&b=2"},
    };
    // Each case places "client_m=<id>" right after every '?', followed by '&' when a query
    // follows. An address with no query gains "?client_m=<id>", and "?a=1?b=2" gets the id twice.
    for (const Case& c : cases) {
        EXPECT_EQ(AppendClientIds(c.address, "00-11-22-33-44-55"), c.decorated) << c.address;
    }
    // An empty second argument still adds the key, with nothing after '='.
    EXPECT_EQ(AppendClientIds("https://x.example/", ""), "https://x.example/?client_m=");
}

// The cases show the product name is appended with '/' only when the picked path does not already
// contain it as an exact substring. The substring need not be the last folder, as the "… 2/x" case
// shows.
TEST(FolderChoiceTest, ProductFolderIsAppendedUnlessThePickHoldsIt) {
    const std::wstring name = L"Norvik Zentaro Downloader";
    EXPECT_EQ(ProgramFolderForPick(L"/Tools", name), L"/Tools/Norvik Zentaro Downloader");
    EXPECT_EQ(ProgramFolderForPick(L"/opt/Norvik Zentaro Downloader", name),
              L"/opt/Norvik Zentaro Downloader");
    EXPECT_EQ(ProgramFolderForPick(L"/opt/Norvik Zentaro Downloader 2/x", name),
              L"/opt/Norvik Zentaro Downloader 2/x");
    EXPECT_EQ(ProgramFolderForPick(L"/opt/norvik zentaro downloader", name),
              L"/opt/norvik zentaro downloader/Norvik Zentaro Downloader")
        << "the name is matched case-sensitively";
}

TEST(DownloadTargetTest, VersionTextLongerThanEightCharactersNamesTheFile) {
    const std::string base = "NorvikZentaroDownloader_x86";
    EXPECT_EQ(DownloadFileName(base, "1.1.0.7 official (13/07/2021)"),
              "NorvikZentaroDownloader_x86(1.1.0.7 ).exe");
    EXPECT_EQ(DownloadFileName(base, "1.1.0.17"), "NorvikZentaroDownloader_x86.exe");
    EXPECT_EQ(DownloadFileName(base, "1.1.0.178"), "NorvikZentaroDownloader_x86(1.1.0.17).exe");
    EXPECT_EQ(DownloadFileName(base, ""), "NorvikZentaroDownloader_x86.exe");
}

// Checks that an id is 32 characters of lowercase hex and that a second call returns a different
// id.
TEST(InstallIdTest, EachIdIsNewAndLowerCaseHex) {
    const std::string first = MakeInstallId();
    ASSERT_EQ(first.size(), 32u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos) << first;
    EXPECT_NE(MakeInstallId(), first);
}

// Opens pages through a stand-in opener that notes each address it is given.
class FinishPageTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The folder is opened to every user so the opener script can create its "opened" file
        // whichever user it runs as.
        chmod(folder_.Path().c_str(), 0777);
        // The script appends each argument on its own line to "opened" beside itself, so the file
        // holds one line per page address.
        testing::WriteTextFile(opener_,
                               "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$(dirname "
                               "\"$0\")/opened\"\n");
        chmod(opener_.c_str(), 0755);
        SetWebOpenerProgram(opener_);
    }
    void TearDown() override {
        // Restores the system opener and resets the global flag the cases set, so later tests
        // start from the default state.
        SetWebOpenerProgram("/usr/bin/xdg-open");
        oldVersionFound = false;
    }

    // The addresses opened so far; waits a little for an opener still running.
    std::string Opened(bool expectAny) {
        // When a page is expected it waits up to 5 s for the file; otherwise it waits 300 ms to
        // see that none appears. Either way it checks every 10 ms.
        testing::WaitUntil([this] { return testing::PathExists(folder_ / "opened"); },
                           std::chrono::milliseconds(expectAny ? 5000 : 300),
                           std::chrono::milliseconds(10));
        return testing::PathExists(folder_ / "opened") ? testing::ReadTextFile(folder_ / "opened")
                                                       : std::string();
    }

    testing::TemporaryFolder folder_;
    testing::ScopedEnvironment environment_;
    testing::LogCapture log_;
    // Members are initialised in declaration order, so folder_ already exists when this path is
    // built from it.
    const std::string opener_ = folder_ / "opener";
};

TEST_F(FinishPageTest, PageFollowsNewAndOldVersion) {
    const testing::AsWindowSideUser windowSide;  // root opens no page
    const std::string site = kWebsiteUrl;
    // The expected addresses put this result straight after the site's '/' and continue with '&',
    // so it is the client-id query the page starts with.
    const std::string id = AppendClientIds("");
    struct Case {
        bool newInstall;
        bool hasOldVersion;
        bool oldVersionFound;
        std::string opened;  // empty: no page
    };
    // A new install always opens the page with the version as v. Otherwise a page without v opens
    // only when neither the old-version argument nor the global flag is set, and in each case the
    // call returns newInstall.
    const Case cases[] = {
        {true, false, false,
         site + "/" + id + "&install=downloader&source=7788&status=install_complete&v=1.2.0.0"},
        {true, true, true,
         site + "/" + id + "&install=downloader&source=7788&status=install_complete&v=1.2.0.0"},
        {false, false, false,
         site + "/" + id + "&install=downloader&source=7788&status=install_complete"},
        {false, true, false, ""},
        {false, false, true, ""},
    };
    for (const Case& c : cases) {
        // Removing the file gives each case a clean record, so Opened() sees only the addresses
        // opened by that case.
        std::remove((folder_ / "opened").c_str());
        oldVersionFound = c.oldVersionFound;
        EXPECT_EQ(ShowFinishWebPage(c.newInstall, c.hasOldVersion, "1.2.0.0", "7788"),
                  c.newInstall);
        // The trailing newline comes from the script's printf. An empty expectation passes false,
        // so the wait is only 300 ms.
        EXPECT_EQ(Opened(!c.opened.empty()), c.opened.empty() ? "" : c.opened + "\n")
            << c.newInstall << c.hasOldVersion << c.oldVersionFound;
    }
    EXPECT_TRUE(
        log_.Has("ShowFinishWebPage bHasOldVersion(0), bNewFlag(1), "
                 "g_updateOldVersion(0)"));
    EXPECT_TRUE(log_.Has("New flag : New New New, OldVersion : FALSE"));
    EXPECT_TRUE(log_.Has("New flag : friend, OldVersion : TRUE"));
    // Two cases have newInstall set, so the new-install log line is expected exactly twice.
    EXPECT_EQ(log_.Count("ShowFinishWebPage : bNewFlag.\n"), 2);
}

}  // namespace
}  // namespace norvik
