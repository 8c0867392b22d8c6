/*
 * Tests FindOldInstallPath and IsNewInstall against an uninstall key stored as folders under the
 * user's system root. The tests check the global oldVersionFound flag, the captured log lines and
 * which folders get created.
 */
#include "system/OldVersion.h"

#include <gtest/gtest.h>

#include "system/UninstallKey.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

namespace norvik {
namespace {

constexpr char kKeyName[] = "Norvik Zentaro Downloader";

class OldVersionTest : public ::testing::Test {
  protected:
    testing::TemporaryFolder folder;
    testing::ScopedUserHome user{folder.Path()};
    testing::LogCapture log;
    ProductFacts product;

    // oldVersionFound is a global, so it is cleared before and after each test to keep tests
    // apart.
    void SetUp() override {
        product.folderName = kKeyName;
        oldVersionFound = false;
    }
    void TearDown() override { oldVersionFound = false; }

    std::string KeyFolder() const {
        return user.SystemRootFolder() +
               "/var/lib/norvik-setup/registry/SOFTWARE/Microsoft/Windows/CurrentVersion/"
               "Uninstall/" +
               kKeyName;
    }
};

TEST_F(OldVersionTest, NoEarlierInstallFindsNothingAndLeavesAnEmptyKey) {
    // A failed lookup still leaves the key's folder behind.
    EXPECT_EQ(FindOldInstallPath(product), "");
    EXPECT_FALSE(oldVersionFound);
    EXPECT_TRUE(log.Has("Don't find install path for old version.\n"));
    EXPECT_TRUE(testing::PathExists(KeyFolder()));
}

TEST_F(OldVersionTest, FindsTheEarlierLocationUpToTheReadLimit) {
    const std::string location = "/opt/Norvik/Norvik Zentaro Downloader";
    ASSERT_TRUE(WriteUninstallString(kKeyName, "InstallLocation", location));
    EXPECT_EQ(FindOldInstallPath(product), location);
    EXPECT_TRUE(oldVersionFound);
    EXPECT_TRUE(log.Has("Find install path: (" + location + ")\n"));

    // 199 characters and the NUL fill the 200-byte read; one more counts as no old version.
    const std::string longest = "/" + std::string(198, 'p');
    // A 199-character location comes back whole. At 200 characters the result is "" and the flag
    // stays false.
    ASSERT_TRUE(WriteUninstallString(kKeyName, "InstallLocation", longest));
    EXPECT_EQ(FindOldInstallPath(product), longest);
    // Cleared so that the check below reflects only the next call.
    oldVersionFound = false;
    ASSERT_TRUE(WriteUninstallString(kKeyName, "InstallLocation", longest + "p"));
    EXPECT_EQ(FindOldInstallPath(product), "");
    EXPECT_FALSE(oldVersionFound);

    // The 64-bit product has a key of its own.
    product.isX64 = true;
    // The 64-bit product looks in a key that holds nothing here.
    EXPECT_EQ(FindOldInstallPath(product), "");
}

TEST_F(OldVersionTest, NewInstallOnlyWithoutAnyTraceOfTheProduct) {
    // An old version in the chosen folder settles it before the key or the data folder is read.
    EXPECT_FALSE(IsNewInstall(true, product));
    EXPECT_FALSE(testing::PathExists(KeyFolder()));
    EXPECT_TRUE(log.Has("Begin IsNewInstall : bHasOldVersion (1)\n"));
    EXPECT_TRUE(log.Has("IsNewInstall : bHasOldVersion(1).\n"));

    EXPECT_TRUE(IsNewInstall(false, product));

    // A recorded location counts only while its folder is there.
    const std::string location = folder / "old-program";
    ASSERT_TRUE(WriteUninstallString(kKeyName, "InstallLocation", location));
    // A recorded location counts only once its folder exists: it is missing here, so this is still
    // a new install.
    EXPECT_TRUE(IsNewInstall(false, product));
    testing::MakeFolders(location);
    EXPECT_FALSE(IsNewInstall(false, product));
    EXPECT_TRUE(log.Has("IsNewInstall : bHasOldVersion(0).\n"));

    ASSERT_TRUE(WriteUninstallString(kKeyName, "InstallLocation", ""));
    // A data folder under .config marks an old install even when the recorded location is empty.
    testing::MakeFolders(user.Home() + "/.config/QuillixDownloader");
    EXPECT_FALSE(IsNewInstall(false, product));
    EXPECT_TRUE(log.Has("IsNewInstall : appdata folder\n"));
}

}  // namespace
}  // namespace norvik
