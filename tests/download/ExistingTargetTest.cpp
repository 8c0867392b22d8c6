#include "download/ExistingTarget.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "download/Md5.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestDesktopUser.h"

namespace norvik {
namespace {

// A setup file left in the user's Downloads folder by an earlier run counts by its size and
// digest alone, and stays as it was, the user's.
TEST(ExistingTargetTest, TheUsersOwnCopyCountsByItsSizeAndDigestAndStaysTheUsers) {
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
    struct stat before {};
    ASSERT_EQ(stat(target.c_str(), &before), 0);

    EXPECT_FALSE(ExistingTargetMatches(target, size, Md5UpperHex(Md5OfBuffer("other", 5))));
    EXPECT_FALSE(ExistingTargetMatches(target, size + 1, digest));
    EXPECT_FALSE(ExistingTargetMatches(target + ".missing", size, digest));
    EXPECT_TRUE(ExistingTargetMatches(target, size, digest));

    struct stat after {};
    ASSERT_EQ(stat(target.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, user.Uid());
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(testing::ReadTextFile(target), content);
}

}  // namespace
}  // namespace norvik
