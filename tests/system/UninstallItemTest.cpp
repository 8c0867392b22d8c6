/*
 * Tests how the uninstall entry is written into the file-backed key store under the test's system
 * root. The fixture gives each test a temporary home through ScopedUserHome, so keys never carry
 * over between tests, and it captures the log. Values are read back through CMyRegKey with the
 * type each one should have. StoredNames reads the key folder's .values JSON to check the order in
 * which they were stored. Further tests cover overwriting, how the install date is derived, that
 * the quoted uninstall command runs in a shell, and the saved option flag.
 */
#include "system/UninstallItem.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "platform/StatusCodes.h"
#include "platform/process/ProgramOutput.h"
#include "system/CMyRegKey.h"
#include "system/UninstallKey.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

namespace norvik {
namespace {

// Each key is a folder below this path, under the system root that ScopedUserHome provides. The
// folder's .values file lists the key's values.
constexpr char kKeyFolder[] =
    "/var/lib/norvik-setup/registry/SOFTWARE/Microsoft/Windows/CurrentVersion/Uninstall/";

// These facts are shared by the tests. Only isX64 varies, and it changes the key name, the icon
// file and the display name.
ProductFacts Product(bool isX64) {
    ProductFacts product;
    product.folderName = "Norvik Zentaro Downloader";
    product.displayName = "Norvik Zentaro Downloader";
    product.version = "1.1.0.7";
    product.releaseDate = "2021-07-13";
    product.webUrl = "https://www.zentaro.example";
    product.publisher = "Norvik Software Ltd.";
    product.isX64 = isX64;
    return product;
}

// Text is checked for REG_SZ entries and number for REG_DWORD entries. The other field stays empty
// or zero.
struct ExpectedValue {
    const char* name;
    std::uint32_t type;
    std::string text;
    std::int32_t number;
};

class UninstallItemTest : public ::testing::Test {
  protected:
    testing::TemporaryFolder folder;
    testing::ScopedUserHome user{folder.Path()};
    testing::LogCapture log;

    // This is the on-disk folder of a key, for tests that look at the store's files rather than
    // going through CMyRegKey.
    std::string KeyFolder(const std::string& keyName) const {
        return user.SystemRootFolder() + kKeyFolder + keyName;
    }

    // Value names in the order the key store holds them.
    std::vector<std::string> StoredNames(const std::string& keyName) const {
        // The JSON holds a "values" array whose entries carry a "name". The array order is the
        // stored order.
        const auto json =
            nlohmann::json::parse(testing::ReadTextFile(KeyFolder(keyName) + "/.values"));
        std::vector<std::string> names;
        for (const auto& value : json["values"]) {
            names.push_back(value["name"]);
        }
        return names;
    }
};

TEST_F(UninstallItemTest, WritesEveryValueInOrderWithItsTypeAndContent) {
    const std::string programFolder = "/opt/Norvik/Norvik Zentaro Downloader";
    // The x64 entry goes under a key with "(x64)" appended, so both entries can exist side by
    // side.
    for (const bool isX64 : {false, true}) {
        SCOPED_TRACE(isX64 ? "x64" : "x86");
        const std::string keyName =
            isX64 ? "Norvik Zentaro Downloader(x64)" : "Norvik Zentaro Downloader";
        // The quotes keep a folder with spaces as one shell word. The quiet form puts " /SILENT"
        // after the closing quote.
        const std::string uninstall = "\"" + programFolder + "/uninstall.exe\"";
        const std::vector<ExpectedValue> table = {
            {"DisplayIcon", REG_SZ,
             programFolder +
                 (isX64 ? "/Norvik Zentaro Downloader64.exe" : "/Norvik Zentaro Downloader.exe"),
             0},
            {"Version", REG_SZ, "1.1.0.7", 0},
            {"DisplayVersion", REG_SZ, "1.1.0.7", 0},
            {"DisplayName", REG_SZ,
             isX64 ? "Norvik Zentaro Downloader (x64) (2021-07-13)"
                   : "Norvik Zentaro Downloader (2021-07-13)",
             0},
            {"EstimatedSize", REG_DWORD, "", 227016},
            {"HelpLink", REG_SZ, "https://www.zentaro.example", 0},
            {"InstallDate", REG_SZ, "20210713", 0},
            {"InstallLocation", REG_SZ, programFolder, 0},
            {"NoModify", REG_DWORD, "", 1},
            {"NoRepair", REG_DWORD, "", 1},
            {"Publisher", REG_SZ, "Norvik Software Ltd.", 0},
            {"QuietUninstallString", REG_SZ, uninstall + " /SILENT", 0},
            {"sEstimatedSize2", REG_DWORD, "", 229986},
            {"UninstallString", REG_SZ, uninstall, 0},
            {"URLInfoAbout", REG_SZ, "https://www.zentaro.example", 0},
            {"URLUpdateInfo", REG_SZ, "https://www.zentaro.example", 0},
            {"cfg_flag", REG_DWORD, "", 2},
        };
        // A trailing separator on the program folder is not carried into the values.
        WriteUninstallItem(Product(isX64), L"/opt/Norvik/Norvik Zentaro Downloader/", 2);

        CMyRegKey key;
        // Create opens the key WriteUninstallItem made, named by kUninstallKeyPath plus the key
        // name.
        ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, kUninstallKeyPath + keyName), ERROR_SUCCESS);
        std::vector<std::string> order;
        for (const ExpectedValue& expected : table) {
            SCOPED_TRACE(expected.name);
            order.push_back(expected.name);
            if (expected.type == REG_SZ) {
                char buffer[512];
                std::uint32_t size = sizeof buffer;
                ASSERT_EQ(key.QueryValueText(expected.name, buffer, size), ERROR_SUCCESS);
                EXPECT_EQ(size, expected.text.size() + 1);  // stored with the terminating NUL
                EXPECT_EQ(std::string(buffer), expected.text);
            } else {
                std::int32_t number = 0;
                ASSERT_EQ(key.QueryValueDwordChecked(expected.name, number), ERROR_SUCCESS);
                EXPECT_EQ(number, expected.number);
            }
        }
        // Comparing the whole list also proves that no values were written beyond those in the
        // table.
        EXPECT_EQ(StoredNames(keyName), order);
        // The flag write is logged with its value, the key name and the value name.
        EXPECT_TRUE(log.Has("Write Setup Cfg Flag : 2, root(" + keyName + "), key(cfg_flag).\n"));
    }
}

// Writing over an existing key replaces the values it writes and leaves any others in place, so
// the key is not cleared first.
TEST_F(UninstallItemTest, OverwritesEarlierValuesAndKeepsOthers) {
    const std::string keyName = "Norvik Zentaro Downloader";
    ASSERT_TRUE(WriteUninstallString(keyName, "Version", "1.0.0.0"));
    ASSERT_TRUE(WriteUninstallString(keyName, "Comments", "kept"));
    WriteUninstallItem(Product(false), L"/opt/Norvik/Norvik Zentaro Downloader", -1);
    CMyRegKey key;
    ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, kUninstallKeyPath + keyName), ERROR_SUCCESS);
    std::string text;
    ASSERT_EQ(key.QueryValueString("Version", text), ERROR_SUCCESS);
    EXPECT_EQ(text, "1.1.0.7");
    ASSERT_EQ(key.QueryValueString("Comments", text), ERROR_SUCCESS);
    EXPECT_EQ(text, "kept");
}

TEST_F(UninstallItemTest, InstallDateTakesTheDigitsOfTheReleaseDate) {
    // Digits are kept in order and every other character is dropped. "2021/07/13 build" gives
    // "20210713", "2021-07" gives six digits, and an empty date gives an empty one.
    const std::pair<const char*, const char*> cases[] = {
        {"2021-07-13", "20210713"},
        {"2021/07/13 build", "20210713"},
        {"2021-07", "202107"},
        {"", ""},
    };
    for (const auto& [releaseDate, installDate] : cases) {
        EXPECT_EQ(InstallDateOf(releaseDate), installDate) << releaseDate;
    }
}

// A person who pastes the uninstall command into a shell starts exactly that uninstaller, even in
// a folder whose name a shell would otherwise read as code.
TEST_F(UninstallItemTest, UninstallCommandRunsAsWrittenInAShell) {
    // The folder name holds double quotes, $HOME, backticks and a backslash. A shell would treat
    // each of these specially if the command quoted them carelessly.
    const std::string programFolder = folder / "Norvik \"Zentaro\" $HOME `id` \\ Downloader";
    // The stub writes its own path and every argument, each followed by "|", to "ran" beside
    // itself. This records exactly what the shell started.
    testing::WriteTextFile(programFolder + "/uninstall.exe",
                           "#!/bin/sh\nprintf '%s|' \"$0\" \"$@\" > \"$(dirname \"$0\")/ran\"\n");
    chmod((programFolder + "/uninstall.exe").c_str(), 0755);
    const std::string command = UninstallCommand(programFolder);
    // The command must start and end with a quote so that " /SILENT" can be appended as a separate
    // word, as QuietUninstallString does.
    EXPECT_EQ(command.front(), '"');
    EXPECT_EQ(command.back(), '"');
    std::string output;
    ASSERT_EQ(RunProgramForOutput(
                  "/bin/sh", {"-c", command + " /SILENT"}, "",
                  [&output](const char* bytes, std::size_t count) { output.append(bytes, count); }),
              0)
        << output;
    // A single "/SILENT" argument after the exact path shows that nothing in the folder name was
    // expanded or split.
    EXPECT_EQ(testing::ReadTextFile(programFolder + "/ran"),
              programFolder + "/uninstall.exe|/SILENT|");
}

TEST_F(UninstallItemTest, SavedOptionFlagsAreReadBackAtTheNextStart) {
    const ProductFacts product = Product(true);
    // -1 is the caller's default, and the read keeps it when no flag is stored.
    std::int32_t flags = -1;
    ReadSetupCfgFlag(product, flags);  // never installed: both boxes start ticked
    EXPECT_EQ(flags, -1);
    EXPECT_TRUE(
        log.Has("Read Setup Cfg Flag : -1, root(Norvik Zentaro Downloader(x64)), "
                "key(cfg_flag).\n"));
    // The read left the empty key behind, as the key's only reader does.
    EXPECT_TRUE(testing::PathExists(KeyFolder("Norvik Zentaro Downloader(x64)")));

    // After the flag is saved, the next read returns it in place of the default.
    WriteSetupCfgFlag(product, 0);
    ReadSetupCfgFlag(product, flags);
    EXPECT_EQ(flags, 0);

    // A text value under cfg_flag is not read as a number, so flags keeps the -1 set just before
    // the read.
    ASSERT_TRUE(WriteUninstallString("Norvik Zentaro Downloader(x64)", "cfg_flag", "abc"));
    flags = -1;
    ReadSetupCfgFlag(product, flags);
    EXPECT_EQ(flags, -1);
}

}  // namespace
}  // namespace norvik
