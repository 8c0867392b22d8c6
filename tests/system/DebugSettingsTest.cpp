/*
 * Tests the debug settings file in the user's Documents folder: where it lives, how integers are
 * read from its [ROOT] section, and when test mode switches on.
 */
#include "system/DebugSettings.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "platform/TextCodec.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

namespace norvik {
namespace {

using testing::TemporaryFolder;
using testing::WriteTextFile;

TEST(DebugSettingsTest, FileLivesInDocumentsWhichItCreates) {
    TemporaryFolder folder;
    testing::ScopedUserHome user(folder.Path());
    EXPECT_EQ(ToNarrow(DebugSettingsPath()), user.Documents() + "/QixDebugConfig.ini");
    EXPECT_TRUE(testing::PathExists(user.Documents()));
}

TEST(DebugSettingsTest, ReadsRootSectionIntegersWithDefaultZero) {
    TemporaryFolder folder;
    testing::ScopedUserHome user(folder.Path());
    EXPECT_EQ(ReadDebugSetting("show_info_view"), 0);
    // Section and key names match without regard to case, and blanks around them are ignored. The
    // same key in another section does not count, and a non-numeric value reads as 0.
    WriteTextFile(user.Documents() + "/QixDebugConfig.ini",
                  "[other]\nshow_info_view=1\n[ROOT]\n Show_Info_View = 1 \n"
                  "setup_test_language=1031\nsetup_test_mode=yes\n");
    EXPECT_EQ(ReadDebugSetting("show_info_view"), 1);
    EXPECT_EQ(ReadDebugSetting("setup_test_language"), 1031);
    EXPECT_EQ(ReadDebugSetting("setup_test_mode"), 0);
    EXPECT_EQ(ReadDebugSetting("absent_key"), 0);
}

TEST(DebugSettingsTest, TestModeNeedsOneAndStaysOnOnceSeen) {
    TemporaryFolder folder;
    testing::ScopedUserHome user(folder.Path());
    const std::string file = user.Documents() + "/QixDebugConfig.ini";
    EXPECT_FALSE(IsTestMode());
    // Junk without sections, or a value other than 1, leaves test mode off.
    WriteTextFile(file, "\x01\x02 junk without sections \xff\n");
    EXPECT_FALSE(IsTestMode());
    WriteTextFile(file, "[root]\nsetup_test_mode=2\n");
    EXPECT_FALSE(IsTestMode());
    WriteTextFile(file, "[root]\nsetup_test_mode=1\n");  // appearing after a false answer
    EXPECT_TRUE(IsTestMode());
    // Once seen, test mode stays on even after the file is removed.
    std::remove(file.c_str());
    EXPECT_TRUE(IsTestMode());
}

}  // namespace
}  // namespace norvik
