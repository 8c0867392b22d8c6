/*
 * Tests JFile: the fopen mode text it derives from flags, the -1 results on a closed file or null
 * buffer, folder creation when opening for writing, and seek, length and read on a written file.
 * It also checks that write-plus-read text mode appends.
 */
#include "system/JFile.h"

#include <gtest/gtest.h>

#include "platform/TextCodec.h"
#include "tests/support/TemporaryFolder.h"

namespace norvik {
namespace {

using testing::ReadTextFile;
using testing::TemporaryFolder;

TEST(JFileTest, ModeTextFollowsWriteReadTypeOrderAndAppendsForWrt) {
    struct Case {
        int flags;
        const char* mode;
    };
    // Write+read+text gives "at" (append), while write+read+binary keeps "wrb". Read with both
    // text and binary gives "t". With no type flag, only the mode letter remains.
    const Case cases[] = {
        {JFILE_READ | JFILE_BINARY, "rb"},
        {JFILE_WRITE | JFILE_BINARY, "wb"},
        {JFILE_WRITE | JFILE_READ | JFILE_TEXT, "at"},
        {JFILE_WRITE | JFILE_READ | JFILE_BINARY, "wrb"},
        {JFILE_READ | JFILE_TEXT | JFILE_BINARY, "rt"},
        {JFILE_WRITE, "w"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(JFile::ModeText(c.flags), c.mode) << std::hex << c.flags;
    }
}

TEST(JFileTest, ClosedFileAndMissingBufferGiveMinusOne) {
    JFile file;
    char byte = 0;
    // On a file that was never opened, every operation returns -1.
    EXPECT_EQ(file.Seek(0, SEEK_SET), -1);
    EXPECT_EQ(file.Tell(), -1);
    EXPECT_EQ(file.Rewind(), -1);
    EXPECT_EQ(file.Read(&byte, 1), -1);
    EXPECT_EQ(file.Write(&byte, 1), -1);
    EXPECT_EQ(file.Length(), -1);

    TemporaryFolder folder;
    ASSERT_TRUE(file.Open(ToWide(folder / "f.bin"), JFILE_WRITE | JFILE_BINARY));
    // An open file still returns -1 for a null buffer.
    EXPECT_EQ(file.Write(nullptr, 1), -1);
    EXPECT_EQ(file.Read(nullptr, 1), -1);
}

TEST(JFileTest, ReadingAMissingFileFailsWithMinusOneAndWritingMakesItsFolders) {
    TemporaryFolder folder;
    JFile file;
    EXPECT_FALSE(file.Open(ToWide(folder / "missing.bin"), JFILE_READ | JFILE_BINARY));
    // LastError is -1 after the failed open and 0 after a successful one.
    EXPECT_EQ(file.LastError(), -1);

    const std::string nested = folder / "a/b/c/setup.bin";
    // Opening for writing creates a/b/c first.
    ASSERT_TRUE(file.Open(ToWide(nested), JFILE_WRITE | JFILE_BINARY));
    EXPECT_EQ(file.LastError(), 0);
    EXPECT_EQ(file.Write("0123456789", 10), 10);
    file.Close();

    ASSERT_TRUE(file.Open(ToWide(nested), JFILE_READ | JFILE_BINARY));
    EXPECT_EQ(file.Seek(4, SEEK_SET), 0);
    // Length leaves the position at 4.
    EXPECT_EQ(file.Length(), 10);
    EXPECT_EQ(file.Tell(), 4);  // Length keeps the position
    char bytes[16] = {};
    // Only 6 bytes remain after offset 4, so asking for 16 returns 6. The zeroed buffer terminates
    // the text.
    EXPECT_EQ(file.Read(bytes, 16), 6);
    EXPECT_STREQ(bytes, "456789");
    EXPECT_EQ(file.Rewind(), 0);
    EXPECT_EQ(file.Tell(), 0);
}

TEST(JFileTest, WriteReadTextAppends) {
    TemporaryFolder folder;
    const std::string path = folder / "install.log";
    for (const char* line : {"one\n", "two\n"}) {
        JFile file;
        // Each open in this mode appends, so the second line follows the first instead of
        // replacing it.
        ASSERT_TRUE(file.Open(ToWide(path), JFILE_WRITE | JFILE_READ | JFILE_TEXT));
        file.Write(line, 4);
        file.Close();
    }
    EXPECT_EQ(ReadTextFile(path), "one\ntwo\n");
}

}  // namespace
}  // namespace norvik
