#include "system/Shortcuts.h"

#include <gio/gdesktopappinfo.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>

#include "platform/TextCodec.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/Waiting.h"
#include "tests/system/DesktopEntryChecks.h"
#include "tests/system/StandInDesktopTools.h"

namespace norvik {
namespace {

class ShortcutsTest : public ::testing::Test {
  protected:
    testing::TemporaryFolder folder;
    testing::ScopedUserHome user{folder.Path()};
    testing::StandInDesktopTools tools{folder.Path()};

    // Menu entries are expected in a product-named folder under this one.
    std::string Applications() const { return user.Home() + "/.local/share/applications"; }
};

// Returns the permission bits only, or 0 when the path cannot be examined, so a missing file fails
// the mode checks instead of matching.
mode_t ModeOf(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST_F(ShortcutsTest, MissingArgumentsAndAMissingDesktopFail) {
    // A null target and a null name each fail with E_POINTER.
    EXPECT_EQ(CreateShortcut(nullptr, nullptr, L"x", ShortcutLocation::UserPrograms, nullptr,
                             nullptr, nullptr, nullptr),
              E_POINTER);
    EXPECT_EQ(CreateShortcut(L"/opt/x.exe", nullptr, nullptr, ShortcutLocation::UserPrograms,
                             nullptr, nullptr, nullptr, nullptr),
              E_POINTER);
    // The user has no desktop folder: nothing is made in its place.
    EXPECT_EQ(CreateShortcut(L"/opt/x.exe", nullptr, L"x", ShortcutLocation::Desktop, nullptr,
                             nullptr, nullptr, nullptr),
              E_FAIL);
    // A failed desktop entry must not create the desktop folder as a side effect.
    EXPECT_FALSE(testing::PathExists(user.Home() + "/Desktop"));
    // A name that would make a path of its own is refused.
    EXPECT_EQ(CreateShortcut(L"/opt/x.exe", nullptr, L"../x", ShortcutLocation::UserPrograms,
                             nullptr, nullptr, nullptr, nullptr),
              E_FAIL);
    // A name containing ".." must not reach outside the menu folder.
    EXPECT_FALSE(testing::PathExists(Applications() + "/../x.desktop"));
    // None of the failed calls may reach a desktop tool.
    EXPECT_TRUE(tools.Calls().empty());
}

// The entry is read and started the way GLib-based desktops do it: the program with the awkward
// name runs, in its own folder. (GLib looks for the program before it turns "%%" back into '%',
// so it refuses a program path with '%'; that character's escape is checked by the entry tests.)
TEST_F(ShortcutsTest, ProductEntryStartsExactlyItsTargetInItsFolder) {
    // Quotes, a shell variable, backticks, a backslash and non-ASCII letters check that the
    // quoting in Exec and Path keeps the path as one literal word.
    const std::string programFolder = folder / "Norvik \"Zentaro\" $HOME `id` \\ Überträger";
    const std::string program = programFolder + "/Norvik Zentaro Downloader.exe";
    // The script writes its working folder and arguments to a temporary file and then renames it,
    // so the wait below never reads a half-written result.
    testing::WriteTextFile(program,
                           "#!/bin/sh\n{ pwd; printf '%s|' \"$0\" \"$@\"; } > ran.tmp\n"
                           "mv ran.tmp ran\n");
    chmod(program.c_str(), 0755);
    // The entry's Icon is expected to point at this file next to the program.
    testing::WriteTextFile(programFolder + "/Norvik Zentaro Downloader.png", "icon");

    ASSERT_EQ(CreateShortcut(ToWide(program).c_str(), ToWide(programFolder).c_str(),
                             L"Norvik Zentaro Downloader", ShortcutLocation::UserPrograms,
                             L"Norvik Zentaro Downloader", L"Norvik Zentaro DownloaderApplication",
                             nullptr, nullptr),
              S_OK);
    const std::string entry =
        Applications() + "/Norvik Zentaro Downloader/Norvik Zentaro Downloader.desktop";
    EXPECT_EQ(testing::DesktopFileProblems(entry), "");
    // Menu entries are plain readable files, not executable.
    EXPECT_EQ(ModeOf(entry), 0644u);
    const auto values = testing::ReadDesktopEntryFile(entry);
    EXPECT_EQ(values.at("Comment"), "Norvik Zentaro DownloaderApplication");
    EXPECT_EQ(values.at("Icon"), programFolder + "/Norvik Zentaro Downloader.png");
    // Exec must split back into exactly the program path, with no added arguments.
    EXPECT_EQ(testing::ExecWords(values.at("Exec")), std::vector<std::string>{program});

    GDesktopAppInfo* info = g_desktop_app_info_new_from_filename(entry.c_str());
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(g_app_info_launch(G_APP_INFO(info), nullptr, nullptr, nullptr));
    g_object_unref(info);
    ASSERT_TRUE(
        testing::WaitUntil([&programFolder] { return testing::PathExists(programFolder + "/ran"); },
                           std::chrono::seconds(5), std::chrono::milliseconds(10)));
    // The first line proves the program ran in its own folder; after it comes only the program
    // path, with no arguments.
    EXPECT_EQ(testing::ReadTextFile(programFolder + "/ran"), programFolder + "\n" + program + "|");
    // Only the menu entry was made: it needs neither the executable bit nor trust.
    EXPECT_TRUE(tools.Calls().empty());
}

TEST_F(ShortcutsTest, DesktopEntryIsExecutableAndMarkedTrusted) {
    testing::MakeFolders(user.Home() + "/Desktop");
    ASSERT_EQ(CreateShortcut(L"/opt/Norvik Zentaro Downloader/Norvik Zentaro Downloader.exe",
                             L"/opt/Norvik Zentaro Downloader", L"Norvik Zentaro Downloader",
                             ShortcutLocation::Desktop, nullptr, nullptr, nullptr, nullptr),
              S_OK);
    const std::string entry = user.Home() + "/Desktop/Norvik Zentaro Downloader.desktop";
    EXPECT_EQ(testing::DesktopFileProblems(entry), "");
    // A desktop entry gets the executable bit, and gio is called once, as the current effective
    // user, to mark it trusted.
    EXPECT_EQ(ModeOf(entry), 0755u);
    EXPECT_EQ(tools.Calls(),
              std::vector<std::string>{"gio|" + std::to_string(geteuid()) + "|set|-t|string|" +
                                       entry + "|metadata::trusted|true"});

    // Desktops without gio still get the entry.
    testing::MissingDesktopTools noTools;
    // With every tool path pointing at nothing, a web link on the desktop is still made with the
    // same mode, and the call still succeeds.
    EXPECT_EQ(CreateShortcut(L"https://www.zentaro.example/zentaro-downloader", nullptr,
                             L"Norvik Zentaro Downloader Online", ShortcutLocation::Desktop,
                             nullptr, nullptr, nullptr, nullptr),
              S_OK);
    const std::string link = user.Home() + "/Desktop/Norvik Zentaro Downloader Online.desktop";
    EXPECT_EQ(testing::DesktopFileProblems(link), "");
    EXPECT_EQ(ModeOf(link), 0755u);
}

}  // namespace
}  // namespace norvik
