/*
 * Tests desktop entry writing by round trip. Each entry's text is written to a file, checked with
 * desktop-file-validate, read back with GLib, compared field by field, and its Exec value is split
 * into words. Link entries and the web-address test are covered, as is the refusal of texts that
 * have no escape.
 */
#include "system/DesktopEntry.h"

#include <gtest/gtest.h>

#include "tests/support/TemporaryFolder.h"
#include "tests/system/DesktopEntryChecks.h"

namespace norvik {
namespace {

// Each text goes through the desktop-entry escapes and comes back unchanged through the readers
// desktops use, and the file passes desktop-file-validate.
TEST(DesktopEntryTest, AwkwardTextsSurviveTheRoundTrip) {
    // The targets carry quotes, percent signs, shell metacharacters, backslashes, non-ASCII
    // letters, a tab and a newline, each of which needs a different escape.
    const char* const targets[] = {
        "/opt/Norvik/Norvik Zentaro Downloader/Norvik Zentaro Downloader.exe",
        "/opt/a \"quoted\" name/x.exe",
        "/opt/100% sure/$HOME/`id`/x.exe",
        "/opt/back\\slash\\\\double/x.exe",
        "/opt/Zentaro Überträger 下载器/x.exe",
        "/opt/tab\there/new\nline/x.exe",
        "/opt/shell ~;&|<>*?#()' chars/x.exe",
    };
    testing::TemporaryFolder folder;
    for (const char* target : targets) {
        // SCOPED_TRACE names the current target in any failure message inside the loop.
        SCOPED_TRACE(target);
        DesktopEntry entry;
        entry.name = " Norvik \\ 100% \"Zentaro\" Überträger";
        entry.comment = "Norvik Zentaro DownloaderApplication\t下载器";
        entry.target = target;
        entry.arguments = {"--x=1", "50%", "a\\b"};
        // The working folder is everything before the last '/', so it carries the same awkward
        // characters.
        entry.workingFolder = std::string(target).substr(0, std::string(target).rfind('/'));
        entry.icon = entry.workingFolder + "/x.png";
        ASSERT_TRUE(CanWriteDesktopEntry(entry));
        const std::string path = folder / "entry.desktop";
        testing::WriteTextFile(path, DesktopEntryText(entry));

        EXPECT_EQ(testing::DesktopFileProblems(path), "");
        const auto values = testing::ReadDesktopEntryFile(path);
        ASSERT_FALSE(values.empty());
        EXPECT_EQ(values.at("Type"), "Application");
        EXPECT_EQ(values.at("Name"), entry.name);
        EXPECT_EQ(values.at("Comment"), entry.comment);
        EXPECT_EQ(values.at("Path"), entry.workingFolder);
        EXPECT_EQ(values.at("Icon"), entry.icon);
        // The words must give back the target first and then each argument unchanged; "50%" shows
        // that a lone percent sign was escaped.
        EXPECT_EQ(testing::ExecWords(values.at("Exec")),
                  (std::vector<std::string>{target, "--x=1", "50%", "a\\b"}));
    }
}

TEST(DesktopEntryTest, WebAddressesMakeLinkEntries) {
    testing::TemporaryFolder folder;
    DesktopEntry entry;
    entry.kind = DesktopEntry::Kind::Link;
    entry.name = "Norvik Zentaro Downloader Online";
    entry.target = "https://www.zentaro.example/zentaro-downloader?a=1&b=\\";
    const std::string path = folder / "link.desktop";
    testing::WriteTextFile(path, DesktopEntryText(entry));
    EXPECT_EQ(testing::DesktopFileProblems(path), "");
    const auto values = testing::ReadDesktopEntryFile(path);
    EXPECT_EQ(values.at("Type"), "Link");
    EXPECT_EQ(values.at("URL"), entry.target);
    // A link entry carries only its URL: no Exec, Path or Comment keys.
    EXPECT_EQ(values.count("Exec") + values.count("Path") + values.count("Comment"), 0u);

    // A web address needs a non-empty scheme before "://"; a path that merely contains "://", an
    // empty scheme or a drive path is not one.
    const std::pair<const char*, bool> targets[] = {
        {"https://www.zentaro.example/zentaro-downloader", true},
        {"http://x", true},
        {"svn+ssh://host/x", true},
        {"/opt/x://y.exe", false},
        {"://x", false},
        {"C:\\x.exe", false},
    };
    for (const auto& [target, isWeb] : targets) {
        EXPECT_EQ(IsWebAddress(target), isWeb) << target;
    }
}

TEST(DesktopEntryTest, TextsWithoutAnEscapeAreRefused) {
    DesktopEntry entry;
    entry.name = "Norvik";
    entry.target = "/opt/x.exe";
    EXPECT_TRUE(CanWriteDesktopEntry(entry));
    // Each of these texts holds characters with no escape, and an empty target is refused too.
    for (const std::string& bad : {std::string("/opt/a\x01z.exe"), std::string("/opt/\x7f.exe"),
                                   std::string("/opt/\xff\xfe.exe"), std::string()}) {
        entry.target = bad;
        EXPECT_FALSE(CanWriteDesktopEntry(entry)) << bad;
    }
}

}  // namespace
}  // namespace norvik
