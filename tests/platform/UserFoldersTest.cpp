#include "platform/machine/UserFolders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestDesktopUser.h"

namespace norvik {
namespace {

using testing::TemporaryFolder;

TEST(UserFoldersTest, DefaultsFollowHome) {
    TemporaryFolder folder;
    testing::ScopedUserHome user(folder.Path());
    user.Environment().Unset("TMPDIR");
    EXPECT_EQ(HomeFolder(), user.Home());
    EXPECT_EQ(DocumentsFolder(), user.Home() + "/Documents");
    EXPECT_EQ(DesktopFolder(), user.Home() + "/Desktop");
    EXPECT_EQ(ConfigHomeFolder(), user.Home() + "/.config");
    EXPECT_EQ(UserApplicationsFolder(), user.Home() + "/.local/share/applications");
    EXPECT_EQ(TempFolder(), "/tmp");
}

TEST(UserFoldersTest, XdgSettingsAreHonoured) {
    TemporaryFolder folder;
    testing::ScopedUserHome user(folder.Path());
    user.Environment().Set("XDG_CONFIG_HOME", folder / "cfg/");
    user.Environment().Set("XDG_DATA_HOME", folder / "data");
    user.Environment().Set("TMPDIR", folder / "tmp");
    testing::WriteTextFile(folder / "cfg/user-dirs.dirs",
                           "# written by xdg-user-dirs-update\n"
                           "XDG_DESKTOP_DIR=\"/srv/desk\"\n"
                           "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n");
    EXPECT_EQ(ConfigHomeFolder(), folder / "cfg");
    EXPECT_EQ(DocumentsFolder(), user.Home() + "/Dokumente");
    EXPECT_EQ(DesktopFolder(), "/srv/desk");
    EXPECT_EQ(UserApplicationsFolder(), folder / "data/applications");
    EXPECT_EQ(TempFolder(), folder / "tmp");
}

TEST(UserFoldersTest, MachinePlacesSitUnderTheSystemRoot) {
    testing::ScopedEnvironment environment;
    environment.Unset("NORVIK_SYSTEM_ROOT");
    EXPECT_EQ(ProgramFilesFolder(), "/opt");
    EXPECT_EQ(AllUsersApplicationsFolder(), "/usr/local/share/applications");
    environment.Set("NORVIK_SYSTEM_ROOT", "/tmp/root/");
    EXPECT_EQ(ProgramFilesFolder(), "/tmp/root/opt");
    EXPECT_EQ(UnderSystemRoot("/var/lib"), "/tmp/root/var/lib");
    environment.Set("NORVIK_SYSTEM_ROOT", "relative/ignored");
    EXPECT_EQ(SystemRoot(), "/");
}

}  // namespace
}  // namespace norvik

namespace norvik {
namespace {

// The places are the process's own: root never takes the desktop user's home from SUDO_UID, as
// root works in no user's places (the window side of a split is that user, with its own HOME).
TEST(UserFoldersTest, PlacesAreTheProcesssOwnWhateverUserSudoNames) {
    testing::ScopedEnvironment environment;
    environment.Unset("XDG_CONFIG_HOME");
    environment.Set("HOME", "/root");
    environment.Set("SUDO_UID", "65534");  // nobody
    EXPECT_EQ(HomeFolder(), "/root");
    EXPECT_EQ(DocumentsFolder(), "/root/Documents");
    environment.Set("HOME", "/home/kept");
    EXPECT_EQ(HomeFolder(), "/home/kept");
}

// Folders named in the user's own settings are used as written: the window side works there with
// the user's own rights, like any program of the user.
TEST(UserFoldersTest, FoldersOfTheUsersSettingsAreUsedAsWritten) {
    TemporaryFolder folder;
    testing::TestDesktopUser user(folder.Path());
    ASSERT_TRUE(user.Ready());
    const std::string home = user.Home();
    user.Environment().Set("HOME", home);  // the window side's own
    const std::string outside = user.SystemRootFolder() + "/srv/documents";
    testing::MakeFolders(outside);
    ASSERT_TRUE(user.AsUser(
        [&] { return symlink(user.SystemRootFolder().c_str(), (home + "/escape").c_str()) == 0; }));
    struct Case {
        std::string entry;
        std::string asWritten;
    };
    const Case cases[] = {
        {"$HOME/Dokumente", home + "/Dokumente"},
        {"$HOME/../..", home + "/../.."},
        {outside, outside},
        {"$HOME/escape/srv/documents", home + "/escape/srv/documents"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        ASSERT_TRUE(user.AsUser([&] {
            testing::WriteTextFile(home + "/.config/user-dirs.dirs",
                                   "XDG_DOCUMENTS_DIR=\"" + c.entry + "\"\n");
            return true;
        }));
        EXPECT_EQ(DocumentsFolder(), c.asWritten);
    }
}

}  // namespace
}  // namespace norvik
