/*
 * Tests KeyStoreKey, which keeps registry-style keys as nested folders under a per-hive root, with
 * each key's values in a JSON ".values" file inside its folder. Each test opens keys through
 * CreateOrOpen, writes and reads values, then checks the folders and files left on disk. The cases
 * cover values surviving a reopen, names that ignore letter case, refused path names, planted
 * links, subkey enumeration, writes cut short by SIGKILL, and values files that are no plain file.
 */
#include "platform/keystore/KeyStoreKey.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/StatusCodes.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestDesktopUser.h"

namespace norvik {
namespace {

using testing::ReadTextFile;
using testing::TemporaryFolder;

// Registry text carries a terminating zero, so "y" becomes the two bytes 'y',0. The
// longestValueData check below relies on this.
RegistryValue Text(const std::string& text) {
    RegistryValue value{REG_SZ, {text.begin(), text.end()}};
    value.data.push_back(0);
    return value;
}

class KeyStoreKeyTest : public ::testing::Test {
  protected:
    TemporaryFolder folder;
    // Declared after folder, so it is built from the folder's path and destroyed before the folder
    // is.
    testing::ScopedUserHome user{folder.Path()};
};

// HKLM maps under the system root's var/lib and HKCU under the home's .config; both end in
// norvik-setup/registry.
TEST_F(KeyStoreKeyTest, RootsLieUnderSystemRootAndUserConfig) {
    EXPECT_EQ(KeyStoreKey::RootFolder(HKEY_LOCAL_MACHINE),
              user.SystemRootFolder() + "/var/lib/norvik-setup/registry");
    EXPECT_EQ(KeyStoreKey::RootFolder(HKEY_CURRENT_USER),
              user.Home() + "/.config/norvik-setup/registry");
}

TEST_F(KeyStoreKeyTest, ValuesOfEveryTypeRoundTripAndSurviveReopening) {
    const std::string path = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Norvik";
    KeyStoreKey key;
    ASSERT_EQ(KeyStoreKey::CreateOrOpen(HKEY_LOCAL_MACHINE, path, key), ERROR_SUCCESS);
    // Each backslash-separated segment becomes one nested folder.
    EXPECT_TRUE(testing::PathExists(KeyStoreKey::RootFolder(HKEY_LOCAL_MACHINE) +
                                    "/SOFTWARE/Microsoft/Windows/CurrentVersion/Uninstall/Norvik"));
    // The stored bytes must come back unchanged. That includes newlines, quotes, non-ASCII text,
    // 0x00 and 0xFF bytes, and a text with no zero, so the store must neither add nor strip
    // terminators.
    const RegistryValue values[] = {
        Text("C:/opt/Norvik Zentaro Downloader"), Text("line one\nline \"two\" ü 中"),
        {REG_DWORD, {0xC8, 0x76, 0x03, 0x00}},    {REG_BINARY, {0x00, 0xFF, 0x10}},
        {REG_SZ, {'n', 'o', 'e', 'n', 'd'}},  // a text without its zero stays as given
        {REG_MULTI_SZ, {'a', 0, 'b', 0, 0}},
    };
    for (std::size_t i = 0; i < std::size(values); ++i) {
        ASSERT_EQ(key.SetValue("value" + std::to_string(i), values[i]), ERROR_SUCCESS);
    }
    // A second object on the same path reads what the first wrote, so values come from disk, not
    // from the first object.
    KeyStoreKey reopened;
    ASSERT_EQ(KeyStoreKey::CreateOrOpen(HKEY_LOCAL_MACHINE, path, reopened), ERROR_SUCCESS);
    for (std::size_t i = 0; i < std::size(values); ++i) {
        RegistryValue read;
        // Written as "value0" and read as "VALUE0", so value names match whatever their letter
        // case.
        ASSERT_EQ(reopened.QueryValue("VALUE" + std::to_string(i), read), ERROR_SUCCESS) << i;
        EXPECT_EQ(read.type, values[i].type) << i;
        EXPECT_EQ(read.data, values[i].data) << i;
    }
    RegistryValue missing;
    EXPECT_EQ(reopened.QueryValue("absent", missing), ERROR_FILE_NOT_FOUND);
}

TEST_F(KeyStoreKeyTest, KeyAndValueNamesIgnoreLetterCase) {
    KeyStoreKey key;
    ASSERT_EQ(KeyStoreKey::CreateOrOpen(HKEY_CURRENT_USER, "Software\\Norvik", key), ERROR_SUCCESS);
    ASSERT_EQ(key.SetValue("cfg_flag", Text("first")), ERROR_SUCCESS);
    KeyStoreKey other;
    // Other letter case and a trailing backslash still reach the same folder. A leading backslash
    // is refused further down.
    ASSERT_EQ(KeyStoreKey::CreateOrOpen(HKEY_CURRENT_USER, "SOFTWARE\\norvik\\", other),
              ERROR_SUCCESS);
    EXPECT_EQ(other.Folder(), key.Folder());
    // This replaces cfg_flag instead of adding a second value, so the count stays 1 and the first
    // key reads "second".
    ASSERT_EQ(other.SetValue("CFG_FLAG", Text("second")), ERROR_SUCCESS);
    RegistryKeyInfo info;
    ASSERT_EQ(key.QueryInfo(info), ERROR_SUCCESS);
    EXPECT_EQ(info.valueCount, 1u);
    RegistryValue read;
    ASSERT_EQ(key.QueryValue("Cfg_Flag", read), ERROR_SUCCESS);
    EXPECT_EQ(read.data, Text("second").data);
}

TEST_F(KeyStoreKeyTest, NamesThatWouldLeaveTheRootAreRefused) {
    // Refused names: "." and ".." segments, the empty segment left by a doubled backslash, forward
    // slashes, absolute paths, a leading separator, and any segment named ".values" in any letter
    // case.
    for (const char* path : {"..", "Software\\..\\..\\etc", "a\\.\\b", "a\\\\b", "a/b", "/etc",
                             "\\Software", ".values", "a\\.VALUES"}) {
        KeyStoreKey key;
        EXPECT_EQ(KeyStoreKey::CreateOrOpen(HKEY_LOCAL_MACHINE, path, key), ERROR_INVALID_PARAMETER)
            << path;
        // A refused open leaves the key closed.
        EXPECT_FALSE(key.IsOpen());
    }
    EXPECT_FALSE(testing::PathExists(user.SystemRootFolder() + "/var/lib/etc"));
}

TEST_F(KeyStoreKeyTest, LinkInPlaceOfAKeyIsNotFollowed) {
    TemporaryFolder elsewhere;
    KeyStoreKey parent;
    ASSERT_EQ(KeyStoreKey::CreateOrOpen(HKEY_LOCAL_MACHINE, "Software", parent), ERROR_SUCCESS);
    // The link sits directly where a child key's folder would be and points at another temporary
    // folder.
    ASSERT_EQ(symlink(elsewhere.Path().c_str(), (parent.Folder() + "/Planted").c_str()), 0);
    KeyStoreKey key;
    EXPECT_NE(KeyStoreKey::CreateOrOpen(HKEY_LOCAL_MACHINE, "Software\\Planted", key),
              ERROR_SUCCESS);
    // Opening through the link fails, and nothing is written at the link's target.
    EXPECT_FALSE(testing::PathExists(elsewhere / ".values"));
}

TEST_F(KeyStoreKeyTest, SubKeysEnumerateInCaseBlindOrderSkippingFiles) {
    KeyStoreKey root;
    ASSERT_EQ(KeyStoreKey::CreateOrOpen(HKEY_LOCAL_MACHINE, "Class", root), ERROR_SUCCESS);
    for (const char* name : {"0002", "b", "0001", "A"}) {
        KeyStoreKey child;
        ASSERT_EQ(
            KeyStoreKey::CreateOrOpen(HKEY_LOCAL_MACHINE, std::string("Class\\") + name, child),
            ERROR_SUCCESS);
    }
    ASSERT_EQ(root.SetValue("x", Text("y")), ERROR_SUCCESS);
    // A plain file whose name starts like the values file must not be counted as a subkey.
    testing::WriteTextFile(root.Folder() + "/.values.abc123", "leftover of a killed write");
    std::vector<std::string> names;
    std::string name;
    // Indexes from 0 until the first code other than ERROR_SUCCESS. Index 4, one past the last of
    // four children, gives ERROR_NO_MORE_ITEMS.
    for (std::uint32_t i = 0; root.EnumSubKey(i, name) == ERROR_SUCCESS; ++i) {
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"0001", "0002", "A", "b"}));
    EXPECT_EQ(root.EnumSubKey(4, name), ERROR_NO_MORE_ITEMS);
    RegistryKeyInfo info;
    ASSERT_EQ(root.QueryInfo(info), ERROR_SUCCESS);
    EXPECT_EQ(info.subKeyCount, 4u);
    // 4 is the length of "0001"; the longest value data, 2, is Text("y").
    EXPECT_EQ(info.longestSubKeyName, 4u);
    EXPECT_EQ(info.valueCount, 1u);
    EXPECT_EQ(info.longestValueData, 2u);
}

TEST_F(KeyStoreKeyTest, KillDuringWritesNeverLeavesATornValuesFile) {
    KeyStoreKey key;
    ASSERT_EQ(KeyStoreKey::CreateOrOpen(HKEY_LOCAL_MACHINE, "Torn", key), ERROR_SUCCESS);
    // 64 KiB values make each rewrite of the values file long enough that a kill can land in the
    // middle of a write.
    const std::string big(64 * 1024, 'v');
    ASSERT_EQ(key.SetValue("big0", Text(big)), ERROR_SUCCESS);
    for (int round = 0; round < 20; ++round) {
        // The child inherits the open key and writes forever. Only the parent's SIGKILL ends it,
        // so it never returns into the test framework.
        const pid_t writer = fork();
        if (writer == 0) {
            for (int i = 0;; ++i) {
                key.SetValue("counter", {REG_DWORD, {static_cast<unsigned char>(i), 0, 0, 0}});
                key.SetValue("big" + std::to_string(i % 4), Text(big));
            }
        }
        // The delay grows by 700 µs a round, from 2 ms to 15.3 ms in round 19, so the kill lands
        // at a different point each time.
        usleep(static_cast<useconds_t>(2000 + round * 700));
        kill(writer, SIGKILL);
        waitpid(writer, nullptr, 0);
        // With exceptions off, malformed text parses to a discarded value. The file must always be
        // whole JSON, holding either the old content or the new.
        const nlohmann::json json =
            nlohmann::json::parse(ReadTextFile(key.Folder() + "/.values"), nullptr, false);
        ASSERT_FALSE(json.is_discarded()) << "round " << round;
        RegistryValue value;
        for (int i = 0; i < 4; ++i) {
            // A bigN value may not exist yet if the kill came before its first write, but any that
            // does exist must be complete.
            if (key.QueryValue("big" + std::to_string(i), value) == ERROR_SUCCESS) {
                EXPECT_EQ(value.data, Text(big).data);
            }
        }
    }
}

TEST_F(KeyStoreKeyTest, ValuesFileThatIsNoSaneFileReadsAsEmpty) {
    KeyStoreKey key;
    ASSERT_EQ(KeyStoreKey::CreateOrOpen(HKEY_CURRENT_USER, "Software", key), ERROR_SUCCESS);
    const std::string values = key.Folder() + "/.values";
    // A FIFO would block the reader for ever; a huge file is not one the store wrote.
    ASSERT_EQ(mkfifo(values.c_str(), 0644), 0);
    RegistryValue read;
    EXPECT_EQ(key.QueryValue("cfg_flag", read), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(key.SetValue("cfg_flag", Text("1")), ERROR_SUCCESS);
    EXPECT_EQ(key.QueryValue("cfg_flag", read), ERROR_SUCCESS);

    // 5 << 20 is 5 MiB of text inside otherwise valid JSON; the store reads the file as holding no
    // values.
    const std::string huge = R"({"values":[{"name":"cfg_flag","type":1,"text":")" +
                             std::string(5 << 20, 'x') + R"("}]})";
    testing::WriteTextFile(values, huge);
    EXPECT_EQ(key.QueryValue("cfg_flag", read), ERROR_FILE_NOT_FOUND);
}

// The user's store as a setup run as root through sudo reaches it: a link the user planted at
// any folder of the way never carries a user-level write into the machine store.
TEST(KeyStoreForDesktopUserTest, LinkedKeyFoldersNeverLeadIntoTheMachineStore) {
    TemporaryFolder folder;
    testing::TestDesktopUser user(folder.Path());
    ASSERT_TRUE(user.Ready());
    // HKCU now resolves under the test user's home.
    user.Environment().Set("HOME", user.Home());  // the user's store, as the window side has it
    KeyStoreKey machineKey;
    ASSERT_EQ(KeyStoreKey::CreateOrOpen(HKEY_LOCAL_MACHINE, "Software", machineKey), ERROR_SUCCESS);
    ASSERT_EQ(machineKey.SetValue("kept", Text("machine")), ERROR_SUCCESS);
    const std::string machine = KeyStoreKey::RootFolder(HKEY_LOCAL_MACHINE);
    const std::string store = KeyStoreKey::RootFolder(HKEY_CURRENT_USER);
    // Snapshot of the machine values, compared after each attempt.
    const testing::FileState machineValues = testing::StateOf(machine + "/Software/.values");

    struct Case {
        const char* what;
        std::string link;
        std::string target;
        bool followedWhenNotRoot;  // a setup not run as root always went where the user pointed
    };
    // Run as root, no case may write. Otherwise only the link above the store is followed.
    const Case cases[] = {
        {"a key", store + "/Software", machine + "/Software", false},
        {"the store itself", store, machine, false},
        {"a folder above the store", user.Home() + "/.config/norvik-setup",
         user.SystemRootFolder() + "/var/lib/norvik-setup", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(user.AsUser([&] {
            testing::MakeFolders(c.link.substr(0, c.link.rfind('/')));
            return symlink(c.target.c_str(), c.link.c_str()) == 0;
        }));
        KeyStoreKey key;
        const std::int32_t opened =
            KeyStoreKey::CreateOrOpen(HKEY_CURRENT_USER, "Software\\Norvik", key);
        const bool written =
            opened == ERROR_SUCCESS && key.SetValue("planted", Text("user")) == ERROR_SUCCESS;
        if (testing::TestDesktopUser::RootRun()) {
            EXPECT_FALSE(written);
            EXPECT_FALSE(testing::PathExists(machine + "/Software/Norvik"));
            EXPECT_EQ(testing::StateOf(machine + "/Software/.values"), machineValues);
        } else {
            EXPECT_EQ(written, c.followedWhenNotRoot);
        }
        // Removes the link and anything written through it, so each case starts from an empty user
        // store.
        std::filesystem::remove_all(user.Home() + "/.config");
        std::filesystem::remove_all(machine + "/Software/Norvik");
    }
}

}  // namespace
}  // namespace norvik
