#include "download/ExistingTarget.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "download/Md5.h"
#include "platform/files/CheckedFiles.h"
#include "platform/files/FileAccess.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestDesktopUser.h"

namespace norvik {
namespace {

// A setup file left in the user's Downloads folder by an earlier run, then handed to the user.
TEST(ExistingTargetTest, TheUsersOwnCopyCountsOnlyThroughTheBytesRead) {
    testing::TemporaryFolder folder;
    testing::TestDesktopUser user(folder.Path());
    ASSERT_TRUE(user.Ready());
    const std::string target = user.Home() + "/Downloads/setup.exe";
    const std::string content = testing::PseudoRandomBytes(3 << 20);
    const std::string digest = Md5UpperHex(Md5OfBuffer(content.data(), content.size()));
    ASSERT_TRUE(user.AsUser([&] {
        testing::WriteTextFile(target, content);
        return true;
    }));
    const auto size = static_cast<std::int64_t>(content.size());

    EXPECT_FALSE(ExistingTargetMatches(target, size, Md5UpperHex(Md5OfBuffer("other", 5))));
    EXPECT_FALSE(ExistingTargetMatches(target, size + 1, digest));
    EXPECT_FALSE(ExistingTargetMatches(target + ".missing", size, digest));
    struct stat info {};
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, user.Uid()) << "a file that does not match stays the user's";

    ASSERT_TRUE(ExistingTargetMatches(target, size, digest));
    EXPECT_EQ(testing::ReadTextFile(target), content);
    // The file that counted is one the unpack will take: nobody but the setup can change it.
    const OpenedFile counted = OpenForReading(target);
    ASSERT_TRUE(counted.fd.IsOpen());
    EXPECT_TRUE(IsCheckedFile(counted.fd.Get()));
    if (testing::TestDesktopUser::RootRun()) {
        ASSERT_EQ(stat(target.c_str(), &info), 0);
        EXPECT_EQ(info.st_uid, 0u);
        EXPECT_FALSE(user.AsUser([&] { return open(target.c_str(), O_WRONLY) >= 0; }));
    }
}

}  // namespace
}  // namespace norvik
