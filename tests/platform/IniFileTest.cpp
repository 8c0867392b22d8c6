/*
 * Tests that ReadIniInteger finds a key in a named section of a text file and reads its value as
 * an integer, and that FileExists and IsRegularFile tell any existing path apart from a regular
 * file.
 */
#include "platform/files/IniFile.h"

#include <gtest/gtest.h>

#include "platform/files/FileChecks.h"

#include "tests/support/TemporaryFolder.h"

namespace norvik {
namespace {

// The file mixes CRLF and LF line ends and has a leading comment, padded keys and a second section
// that repeats a key name, so each case exercises one parsing rule.
TEST(IniFileTest, ReadsIntegersTheWayProfileReadersDo) {
    testing::TemporaryFolder folder;
    const std::string path = folder / "settings.ini";
    testing::WriteTextFile(path,
                           "; comment\n[root]\r\n"
                           "plain=1\r\n"
                           "  spaced  =  42  \n"
                           "negative=-7\n"
                           "hex=0x10\n"
                           "trailing=12abc\n"
                           "word=yes\n"
                           "empty=\n"
                           "[next]\nplain=5\n");
    struct Case {
        const char* section;
        const char* key;
        int expected;
    };
    // "hex=0x10" gives 16 and "trailing=12abc" stops at the first non-digit, giving 12. "word=yes"
    // and "empty=" give 0, not the default. Only an absent key or section returns 99. Section and
    // key names match whatever their letter case.
    const Case cases[] = {
        {"root", "plain", 1},     {"ROOT", "PLAIN", 1},    {"root", "spaced", 42},
        {"root", "negative", -7}, {"root", "hex", 16},     {"root", "trailing", 12},
        {"root", "word", 0},      {"root", "empty", 0},    {"root", "missing", 99},
        {"next", "plain", 5},     {"absent", "plain", 99},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadIniInteger(path, c.section, c.key, 99), c.expected)
            << c.section << "." << c.key;
    }
    // A missing file also yields the default.
    EXPECT_EQ(ReadIniInteger(folder / "no-such.ini", "root", "plain", 3), 3);
}

TEST(FileChecksTest, ExistsForAnythingRegularOnlyForFiles) {
    testing::TemporaryFolder folder;
    const std::string path = folder / "settings.ini";
    testing::WriteTextFile(path, "[root]\n");
    EXPECT_TRUE(FileExists(path));
    EXPECT_TRUE(IsRegularFile(path));
    // FileExists holds for a folder too; only IsRegularFile refuses it.
    EXPECT_TRUE(FileExists(folder.Path()));
    EXPECT_FALSE(IsRegularFile(folder.Path()));
    EXPECT_FALSE(FileExists(folder / "no-such.ini"));
    EXPECT_FALSE(IsRegularFile(folder / "no-such.ini"));
}

}  // namespace
}  // namespace norvik
