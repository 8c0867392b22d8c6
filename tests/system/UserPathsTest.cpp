/*
 * Checks that the user folders derive from the home that ScopedUserHome sets up. Downloads go
 * under Home/Downloads/<product>, optionally with a file name. App data is Home/.config, and the
 * install log goes under Documents/<product>/Log.
 */
#include "system/UserPaths.h"

#include <gtest/gtest.h>

#include "platform/TextCodec.h"
#include "system/DocumentsPath.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

namespace norvik {
namespace {

TEST(UserPathsTest, DownloadsSitBesideDocumentsAndAreMadeOnRequest) {
    testing::TemporaryFolder folder;
    testing::ScopedUserHome user(folder.Path());
    // The name contains spaces and parentheses and is appended unchanged after the product folder.
    const std::wstring name = L"NorvikZentaroDownloader_x86(1.1.0.7 ).exe";
    EXPECT_EQ(ToNarrow(GetDownloadsPath(L"Norvik Zentaro Downloader", &name, false)),
              user.Home() + "/Downloads/Norvik Zentaro Downloader/" + ToNarrow(name));
    // Passing false to the create flag leaves the file system untouched, not even creating
    // Downloads.
    EXPECT_FALSE(testing::PathExists(user.Home() + "/Downloads"));
    // With no file name and true, the product folder is returned and created, together with
    // Downloads above it.
    EXPECT_EQ(ToNarrow(GetDownloadsPath(L"Norvik Zentaro Downloader", nullptr, true)),
              user.Home() + "/Downloads/Norvik Zentaro Downloader");
    EXPECT_TRUE(testing::PathExists(user.Home() + "/Downloads/Norvik Zentaro Downloader"));
    std::wstring appData;
    ASSERT_TRUE(GetAppDataPath(appData));
    EXPECT_EQ(ToNarrow(appData), user.Home() + "/.config");
}

TEST(UserPathsTest, DocumentsPathMakesOnlyTheSubFolder) {
    testing::TemporaryFolder folder;
    testing::ScopedUserHome user(folder.Path());
    // InstallLogPath creates the Log folder on the way, but it does not create the log file.
    EXPECT_EQ(ToNarrow(InstallLogPath()),
              user.Documents() + "/Norvik Zentaro Downloader/Log/install.log");
    EXPECT_TRUE(testing::PathExists(user.Documents() + "/Norvik Zentaro Downloader/Log"));
    EXPECT_FALSE(
        testing::PathExists(user.Documents() + "/Norvik Zentaro Downloader/Log/install.log"));
}

}  // namespace
}  // namespace norvik
