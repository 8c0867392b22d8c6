#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "download/ManifestWriter.h"
#include "platform/TextCodec.h"
#include "platform/files/CheckedFiles.h"
#include "platform/files/FileAccess.h"
#include "tests/download/DownloadTestSupport.h"
#include "tests/support/MirrorFarm.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestDesktopUser.h"

namespace norvik {
namespace {

using testing::MirrorFarm;
using testing::MirrorSettings;
using testing::NotificationLog;
using testing::ReadTextFile;

constexpr std::size_t kMiB = 1048576;
constexpr int kEndWaitSeconds = 90;

// Where a download's target lies and what is already there: the file the setup writes into.
class TargetFarmTest : public ::testing::Test {
  protected:
    TargetFarmTest() : farm_(folder_ / "setup.exe") {}

    // Serves a file of size bytes from two good mirrors.
    void StartFarm(std::size_t size) {
        content_ = testing::WritePseudoRandomFile(folder_ / "setup.exe", size);
        farm_.Add(MirrorSettings::Good());
        farm_.Add(MirrorSettings::Good());
        ASSERT_TRUE(farm_.Start()) << farm_.Error();
        ASSERT_TRUE(WriteDownloadManifest(ToWide(folder_ / "setup.exe"),
                                          {farm_.HttpUrl(0), farm_.HttpsUrl(1)},
                                          ToWide(folder_ / "setup.cfg")));
        manifest_ = ReadTextFile(folder_ / "setup.cfg");
    }
    // Downloads into target as the setup does and waits until the download has ended.
    void Download(const std::string& target) {
        NotificationLog notifications;
        DownloaderCurl downloader;
        downloader.SetPinger(testing::FarmPinger(farm_, {10, 20}));
        downloader.SetCallback(notifications.Callback());
        ASSERT_EQ(downloader.LoadConfigFromMemory(manifest_.c_str(), manifest_.size(), target),
                  S_OK);
        ASSERT_TRUE(notifications.WaitForEnd(kEndWaitSeconds));
        state_ = downloader.GetState();
    }

    testing::TemporaryFolder folder_;
    MirrorFarm farm_;
    std::string content_;
    std::string manifest_;
    DownloadState state_ = DownloadIdle;
};

// A setup run as root downloads into the desktop user's Downloads folder, where the user planted
// a link at the target's name: the link's file is untouched, and the target is a new file of the
// setup's own, the very file the unpack will take.
TEST_F(TargetFarmTest, TargetInTheUsersDownloadsIsANewFileOfTheSetupsOwn) {
    ASSERT_NO_FATAL_FAILURE(StartFarm(3 * kMiB + 5));
    testing::TemporaryFolder root;
    testing::TestDesktopUser user(root.Path());
    ASSERT_TRUE(user.Ready());
    const std::string downloads = user.Home() + "/Downloads/Norvik Zentaro Downloader";
    const std::string target = downloads + "/setup.exe";
    const std::string guarded = user.SystemRootFolder() + "/etc/guarded";
    const testing::FileState before = testing::MakeGuardedFile(guarded);
    ASSERT_TRUE(user.AsUser([&] {
        testing::MakeFolders(downloads);
        return symlink(guarded.c_str(), target.c_str()) == 0;
    }));

    ASSERT_NO_FATAL_FAILURE(Download(target));
    EXPECT_EQ(state_, DownloadFinished);
    EXPECT_EQ(testing::StateOf(guarded), before);
    struct stat info {};
    ASSERT_EQ(lstat(target.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_TRUE(ReadTextFile(target) == content_) << "the downloaded file differs";
    const OpenedFile downloaded = OpenForReading(target);
    ASSERT_TRUE(downloaded.fd.IsOpen());
    EXPECT_TRUE(IsCheckedFile(downloaded.fd.Get()));
    if (testing::TestDesktopUser::RootRun()) {
        EXPECT_EQ(info.st_uid, 0u);
        EXPECT_EQ(info.st_mode & 07777, 0644u);
        EXPECT_FALSE(user.AsUser([&] { return open(target.c_str(), O_WRONLY) >= 0; }));
    }
}

}  // namespace
}  // namespace norvik
