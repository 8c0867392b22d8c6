/*
 * Tests the registry key class against folders under a temporary system root. Creating a key makes
 * folders named after its path, texts and numbers round-trip with type checks and a size limit,
 * and sub-keys are listed in name order. Each test gets a fresh folder and environment from the
 * fixture.
 */
#include "system/CMyRegKey.h"

#include <gtest/gtest.h>

#include "platform/StatusCodes.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

namespace norvik {
namespace {

constexpr char kUninstallKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Norvik Zentaro Downloader";

class CMyRegKeyTest : public ::testing::Test {
  protected:
    // Members are built in order, so NORVIK_SYSTEM_ROOT points into the folder before the key is
    // created. They are torn down in reverse, so the key closes before the environment and the
    // folder go.
    testing::TemporaryFolder folder;
    testing::ScopedUserHome user{folder.Path()};
    CMyRegKey key;
    void SetUp() override {
        ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, kUninstallKey), ERROR_SUCCESS);
    }
};

TEST_F(CMyRegKeyTest, CreateMakesTheKeyAndRemembersItsPath) {
    EXPECT_EQ(key.SubKey(), kUninstallKey);
    // Each backslash in the key path becomes one folder level under var/lib/norvik-setup/registry
    // in the system root.
    EXPECT_TRUE(testing::PathExists(user.SystemRootFolder() +
                                    "/var/lib/norvik-setup/registry/SOFTWARE/Microsoft/Windows/"
                                    "CurrentVersion/Uninstall/Norvik Zentaro Downloader"));
    // A second Close is allowed; the query afterwards must fail because the key is no longer open.
    key.Close();
    key.Close();
    std::string text;
    EXPECT_NE(key.QueryValueString("x", text), ERROR_SUCCESS);
}

TEST_F(CMyRegKeyTest, TextsAndNumbersRoundTrip) {
    ASSERT_EQ(key.SetValueString("DisplayName", "Norvik Zentaro Downloader (2021-07-13)"),
              ERROR_SUCCESS);
    // -1 is stored and read back as a signed 32-bit value.
    ASSERT_EQ(key.SetValueDword("cfg_flag", -1), ERROR_SUCCESS);
    std::string text;
    ASSERT_EQ(key.QueryValueString("DisplayName", text), ERROR_SUCCESS);
    EXPECT_EQ(text, "Norvik Zentaro Downloader (2021-07-13)");
    std::int32_t number = 0;
    ASSERT_EQ(key.QueryValueDwordChecked("cfg_flag", number), ERROR_SUCCESS);
    EXPECT_EQ(number, -1);
    char buffer[64];
    std::uint32_t size = sizeof buffer;
    ASSERT_EQ(key.QueryValueText("DisplayName", buffer, size), ERROR_SUCCESS);
    EXPECT_EQ(size, text.size() + 1);  // texts are kept with their terminating zero
}

TEST_F(CMyRegKeyTest, TypeChecksAndBufferLimits) {
    ASSERT_EQ(key.SetValueString("InstallLocation", std::string(199, 'p')), ERROR_SUCCESS);
    ASSERT_EQ(key.SetValueString("Long", std::string(200, 'p')), ERROR_SUCCESS);
    ASSERT_EQ(key.SetValueDword("NoModify", 1), ERROR_SUCCESS);
    ASSERT_EQ(key.SetValueString("Four", "abc"), ERROR_SUCCESS);

    // 199 characters plus the terminating zero fill 200 bytes and still fit; one more character
    // gives ERROR_MORE_DATA and leaves text untouched.
    std::string text = "unchanged";
    EXPECT_EQ(key.QueryValueString("InstallLocation", text), ERROR_SUCCESS);
    EXPECT_EQ(text.size(), 199u);
    text = "unchanged";
    EXPECT_EQ(key.QueryValueString("Long", text), ERROR_MORE_DATA);  // 200 bytes do not fit
    EXPECT_EQ(text, "unchanged");

    char buffer[16];
    std::uint32_t size = sizeof buffer;
    // A number asked for as text fails the type check with -1.
    EXPECT_EQ(key.QueryValueText("NoModify", buffer, size), -1);

    std::int32_t number = 7;
    // The checked read refuses a text with -1 and keeps number as it was. The unchecked read below
    // takes the raw bytes, here "abc" and its zero read little-endian as 0x00636261.
    EXPECT_EQ(key.QueryValueDwordChecked("Four", number), -1);
    EXPECT_EQ(number, 7);
    EXPECT_EQ(key.QueryValueDword("Four", number), ERROR_SUCCESS);  // no type test
    EXPECT_EQ(number, 0x00636261);
    EXPECT_EQ(key.QueryValueDword("absent", number), ERROR_FILE_NOT_FOUND);
}

TEST_F(CMyRegKeyTest, SubKeysAndKeyInfo) {
    // 0001 is created before 0000 to show the listing is sorted by name, not by creation order.
    // The value goes into 0000, the last key opened, so the parent counts no values of its own.
    CMyRegKey classKey;
    ASSERT_EQ(classKey.Create(HKEY_LOCAL_MACHINE, "SYSTEM\\Class\\0001"), ERROR_SUCCESS);
    ASSERT_EQ(classKey.Create(HKEY_LOCAL_MACHINE, "SYSTEM\\Class\\0000"), ERROR_SUCCESS);
    ASSERT_EQ(classKey.SetValueDword("Characteristics", 4), ERROR_SUCCESS);
    ASSERT_EQ(classKey.Create(HKEY_LOCAL_MACHINE, "SYSTEM\\Class"), ERROR_SUCCESS);
    std::string name;
    ASSERT_EQ(classKey.EnumSubKey(0, name), ERROR_SUCCESS);
    EXPECT_EQ(name, "0000");
    ASSERT_EQ(classKey.EnumSubKey(1, name), ERROR_SUCCESS);
    EXPECT_EQ(name, "0001");
    EXPECT_EQ(classKey.EnumSubKey(2, name), ERROR_NO_MORE_ITEMS);
    RegistryKeyInfo info;
    ASSERT_EQ(classKey.QueryKeyInfo(info), ERROR_SUCCESS);
    EXPECT_EQ(info.subKeyCount, 2u);
    EXPECT_EQ(info.valueCount, 0u);
}

}  // namespace
}  // namespace norvik
