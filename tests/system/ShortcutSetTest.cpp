#include "system/ShortcutSet.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "norvik/DeploymentSettings.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/system/DesktopEntryChecks.h"
#include "tests/system/DesktopUserAccount.h"
#include "tests/system/StandInDesktopTools.h"

namespace norvik {
namespace {

// Every call gets this folder, so Exec targets and Path keys are expected under it.
constexpr char kProgramFolder[] = "/opt/Norvik/Norvik Zentaro Downloader";

// The Comment texts expected below are the product name followed by one of the first three texts;
// the last two texts are entry names.
ShortcutTexts EnglishTexts() {
    return {L"Application", L"Uninstall Application", L"Homepage",
            L"Norvik Zentaro Downloader Online", L"Uninstall Norvik Zentaro Downloader"};
}

struct ExpectedEntry {
    std::string file;  // under the test's folder
    std::string name;
    std::string comment;
    // For a Link entry this is its URL; for a program entry, Exec must split into exactly this one
    // word.
    std::string target;  // Exec's only word, or URL
};

// Both halves of the install's set, in the install's order.
void CreateWholeSet(const std::wstring& programFolder, bool isX64, bool desktopShortcut,
                    const ShortcutTexts& texts) {
    // The user half runs first, and the log order checked in the first test depends on it.
    CreateUserShortcuts(programFolder, isX64, desktopShortcut, texts);
    CreateAllUsersShortcuts(programFolder, isX64, texts);
}

class ShortcutSetTest : public ::testing::Test {
  protected:
    testing::TemporaryFolder folder;
    // Moves the home into the temporary folder; SystemRootFolder gives the place under it where
    // the all-users entries are expected.
    testing::ScopedUserHome user{folder.Path()};
    testing::StandInDesktopTools tools{folder.Path()};
    testing::LogCapture log;

    // The desktop folder exists beforehand because a desktop entry fails when that folder is
    // missing.
    void SetUp() override { testing::MakeFolders(user.Home() + "/Desktop"); }

    // Every desktop entry under the test's folder, by path.
    std::vector<std::string> MadeEntries() const {
        std::vector<std::string> entries;
        // Walks the whole temporary folder, so a stray entry anywhere in it makes the final
        // comparison fail.
        for (const auto& item : std::filesystem::recursive_directory_iterator(folder.Path())) {
            if (item.path().extension() == ".desktop") {
                entries.push_back(item.path().string());
            }
        }
        // Sorted so the comparison does not depend on the order in which the walk visits files.
        std::sort(entries.begin(), entries.end());
        return entries;
    }

    std::vector<ExpectedEntry> Expected(bool isX64, bool desktop) const {
        // The 64-bit set changes the menu folder and the main entry's file and name. Its uninstall
        // and web entries keep their names, and only their Comment begins with the 64-bit product
        // name.
        const std::string product =
            isX64 ? "Norvik Zentaro Downloader (x64)" : "Norvik Zentaro Downloader";
        const std::string executable =
            std::string(kProgramFolder) +
            (isX64 ? "/Norvik Zentaro Downloader64.exe" : "/Norvik Zentaro Downloader.exe");
        const std::string uninstaller = std::string(kProgramFolder) + "/uninstall.exe";
        const std::string webPage = std::string(kWebsiteUrl) + "/zentaro-downloader";
        std::vector<ExpectedEntry> entries;
        if (desktop) {
            entries.push_back({"home/Desktop/" + product + ".desktop", product,
                               product + "Application", executable});
        }
        // The user's menu first, then the all-users menu, each get the same three entries in a
        // product-named folder. With the desktop entry that makes seven entries, or six without
        // it.
        for (const char* applications :
             {"home/.local/share/applications/", "system/usr/local/share/applications/"}) {
            const std::string menu = applications + product + "/";
            entries.push_back(
                {menu + product + ".desktop", product, product + "Application", executable});
            entries.push_back({menu + "Uninstall Norvik Zentaro Downloader.desktop",
                               "Uninstall Norvik Zentaro Downloader",
                               product + "Uninstall Application", uninstaller});
            entries.push_back({menu + "Norvik Zentaro Downloader Online.desktop",
                               "Norvik Zentaro Downloader Online", product + "Homepage", webPage});
        }
        return entries;
    }

    void ExpectEntries(const std::vector<ExpectedEntry>& expected) const {
        std::vector<std::string> paths;
        for (const ExpectedEntry& entry : expected) {
            SCOPED_TRACE(entry.file);
            const std::string path = folder / entry.file;
            paths.push_back(path);
            // An empty string means the checker found no problem in the file.
            EXPECT_EQ(testing::DesktopFileProblems(path), "");
            const auto values = testing::ReadDesktopEntryFile(path);
            ASSERT_FALSE(values.empty());
            EXPECT_EQ(values.at("Name"), entry.name);
            EXPECT_EQ(values.at("Comment"), entry.comment);
            // Web entries are Link entries with a URL and no Path; program entries must start in
            // the program folder.
            if (values.at("Type") == "Link") {
                EXPECT_EQ(values.at("URL"), entry.target);
                EXPECT_EQ(values.count("Path"), 0u);
            } else {
                EXPECT_EQ(testing::ExecWords(values.at("Exec")),
                          std::vector<std::string>{entry.target});
                EXPECT_EQ(values.at("Path"), kProgramFolder);
            }
        }
        // Sorted like MadeEntries, so the set of files is compared and not the order of the
        // expected list.
        std::sort(paths.begin(), paths.end());
        EXPECT_EQ(MadeEntries(), paths);
    }
};

TEST_F(ShortcutSetTest, MakesTheWholeSetInOrderForEitherWordSize) {
    for (const bool isX64 : {false, true}) {
        SCOPED_TRACE(isX64 ? "x64" : "x86");
        CreateWholeSet(L"/opt/Norvik/Norvik Zentaro Downloader", isX64, true, EnglishTexts());
        // The first pass's entries are not removed, so the 64-bit pass is checked against both
        // sets together.
        if (isX64) {
            std::vector<ExpectedEntry> both = Expected(false, true);
            const std::vector<ExpectedEntry> x64 = Expected(true, true);
            both.insert(both.end(), x64.begin(), x64.end());
            ExpectEntries(both);
        } else {
            ExpectEntries(Expected(false, true));
        }
    }
    // Each half logs a line per location in creation order; the desktop line appears because the
    // desktop option is set.
    EXPECT_EQ(log.Messages(),
              (std::vector<std::string>{
                  "Create Icons for x86", "Create DESKTOP Icons Finish.",
                  "Create START_MENU Icons Finish.", "Create COMMON_MENU Icons Finish.",
                  "Create Icons for x64", "Create DESKTOP Icons Finish.",
                  "Create START_MENU Icons Finish.", "Create COMMON_MENU Icons Finish."}));
}

TEST_F(ShortcutSetTest, ClearedDesktopBoxMakesSixEntries) {
    CreateWholeSet(L"/opt/Norvik/Norvik Zentaro Downloader", false, false, EnglishTexts());
    ExpectEntries(Expected(false, false));
    // Three menu entries in each of the two menus.
    EXPECT_EQ(MadeEntries().size(), 6u);
    EXPECT_FALSE(log.Has("Create DESKTOP Icons Finish."));
    EXPECT_TRUE(log.Has("Create COMMON_MENU Icons Finish."));
}

TEST_F(ShortcutSetTest, UnwritableAllUsersFolderFailsOnlyItsEntries) {
    // Root may write anywhere; a file where the all-users folder belongs stops even root.
    testing::WriteTextFile(user.SystemRootFolder() + "/usr/local/share/applications", "");
    CreateWholeSet(L"/opt/Norvik/Norvik Zentaro Downloader", false, true, EnglishTexts());
    std::vector<ExpectedEntry> expected = Expected(false, true);
    // Only the desktop entry and the user's three menu entries remain. The all-users finish line
    // is still logged, so that line does not mean its entries were made.
    expected.resize(4);
    ExpectEntries(expected);
    EXPECT_TRUE(log.Has("Create COMMON_MENU Icons Finish."));
}

// The window side makes the user's half as the user, the root helper the all-users half.
TEST_F(ShortcutSetTest, EachHalfBelongsToTheProcessThatMakesIt) {
    // Makes a real account that owns the temporary home; the test is skipped when that is not
    // possible.
    testing::DesktopUserAccount account(user.Home());
    if (!account.Made()) {
        GTEST_SKIP() << "needs root and useradd";
    }
    // A home is its user's, and so is the desktop folder in it.
    for (const std::string& folder : {user.Home(), user.Home() + "/Desktop"}) {
        ASSERT_EQ(chown(folder.c_str(), account.Uid(), account.Gid()), 0);
    }
    const std::wstring programFolder = L"/opt/Norvik/Norvik Zentaro Downloader";
    // The user half runs under the account's ids, while the all-users half runs as the test
    // process itself.
    ASSERT_TRUE(testing::RunAsAccount(account.Uid(), account.Gid(), [&] {
        CreateUserShortcuts(programFolder, false, true, EnglishTexts());
        return true;
    }));
    CreateAllUsersShortcuts(programFolder, false, EnglishTexts());
    ExpectEntries(Expected(false, true));

    const std::string applications = user.Home() + "/.local/share/applications";
    const std::string menu = applications + "/Norvik Zentaro Downloader";
    // Every folder created along the user's menu path, not only the entry files, must belong to
    // the account.
    for (const std::string& path : {user.Home() + "/.local", user.Home() + "/.local/share",
                                    applications, menu, menu + "/Norvik Zentaro Downloader.desktop",
                                    menu + "/Uninstall Norvik Zentaro Downloader.desktop",
                                    menu + "/Norvik Zentaro Downloader Online.desktop",
                                    user.Home() + "/Desktop/Norvik Zentaro Downloader.desktop"}) {
        EXPECT_EQ(testing::OwnerOf(path), static_cast<long>(account.Uid())) << path;
    }
    const std::string common =
        user.SystemRootFolder() + "/usr/local/share/applications/Norvik Zentaro Downloader";
    // The all-users menu folder and its entries belong to uid 0.
    EXPECT_EQ(testing::OwnerOf(common), 0);
    EXPECT_EQ(testing::OwnerOf(common + "/Norvik Zentaro Downloader.desktop"), 0);
}

}  // namespace
}  // namespace norvik
