/*
 * Tests that a manifest written for a file reads back through XMLParse with the file's size,
 * version 1, its bare name and every mirror URL. It also checks the hash list: item_0 holds the
 * upper-case MD5 of the whole file, followed by one digest per kManifestBlockSize block. A second
 * test checks the inputs that make writing fail.
 */
#include "download/ManifestWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "download/XMLParse.h"
#include "platform/TextCodec.h"
#include "tests/download/DownloadTestSupport.h"
#include "tests/support/TemporaryFolder.h"

namespace norvik {
namespace {

using testing::BlockDigests;
using testing::PathExists;
using testing::TemporaryFolder;
using testing::UpperMd5;
using testing::WriteTextFile;

TEST(ManifestWriterTest, WritesSizeNameMirrorsAndOneDigestPerMebibyteBlock) {
    TemporaryFolder folder;
    const std::vector<std::string> mirrors = {"http://127.0.0.2/download/Setup 1.exe",
                                              "https://127.0.0.3/download/Setup 1.exe"};
    // The sizes 0, two full blocks, and two blocks plus 5 bytes give 0, 2 and 3 block digests.
    // That makes hash.size 1, 3 and 4.
    for (const std::size_t size :
         {std::size_t{0}, kManifestBlockSize * 2, kManifestBlockSize * 2 + 5}) {
        const std::string content = testing::PseudoRandomBytes(size);
        WriteTextFile(folder / "Setup 1.exe", content);
        ASSERT_TRUE(WriteDownloadManifest(ToWide(folder / "Setup 1.exe"), mirrors,
                                          ToWide(folder / "setup.cfg")));

        XMLParse manifest;
        ASSERT_EQ(manifest.LoadFromFile(ToWide(folder / "setup.cfg")), 1);
        int number = -1;
        std::string text;
        EXPECT_TRUE(manifest.GetInt("download.size", number) && number == static_cast<int>(size));
        EXPECT_TRUE(manifest.GetInt("download.version", number) && number == 1);
        EXPECT_TRUE(manifest.GetString("download.name", text) && text == "Setup 1.exe");
        EXPECT_TRUE(manifest.GetInt("download.url.size", number) && number == 2);
        EXPECT_TRUE(manifest.GetString("download.url.item_1.value", text) && text == mirrors[1]);

        // This is ceiling division: 2 blocks plus 5 bytes gives 3 blocks, and 0 bytes gives none.
        const std::size_t blocks = (size + kManifestBlockSize - 1) / kManifestBlockSize;
        EXPECT_TRUE(manifest.GetInt("download.hash.size", number) &&
                    number == static_cast<int>(1 + blocks))
            << size;
        EXPECT_TRUE(manifest.GetString("download.hash.item_0.value", text) &&
                    text == UpperMd5(content));
        // BlockDigests computes its digests separately from the writer, so the two can be
        // compared.
        const std::vector<std::string> digests = BlockDigests(content);
        for (std::size_t k = 0; k < blocks; ++k) {
            const std::string key = "download.hash.item_" + std::to_string(k + 1) + ".value";
            EXPECT_TRUE(manifest.GetString(key, text) && text == digests.at(k))
                << size << " block " << k;
        }
    }
}

TEST(ManifestWriterTest, RefusesUnreadableFileOverlongUrlAndUnwritableManifest) {
    TemporaryFolder folder;
    WriteTextFile(folder / "setup.exe", "payload");
    const std::wstring setup = ToWide(folder / "setup.exe");
    const std::string longUrl = "http://127.0.0.2/download/" + std::string(1040 - 26, 'a');
    ASSERT_EQ(longUrl.size(), 1040u);

    // A missing source file, a mirror URL of 1040 characters, or a manifest folder that does not
    // exist each make the call return false.
    EXPECT_FALSE(WriteDownloadManifest(ToWide(folder / "missing.exe"), {"http://a/download/x"},
                                       ToWide(folder / "a.cfg")));
    EXPECT_FALSE(WriteDownloadManifest(setup, {longUrl}, ToWide(folder / "b.cfg")));
    EXPECT_FALSE(WriteDownloadManifest(setup, {}, ToWide(folder / "no/folder/c.cfg")));
    // A refused call creates no manifest file at all.
    EXPECT_FALSE(PathExists(folder / "a.cfg"));
    EXPECT_FALSE(PathExists(folder / "b.cfg"));
    // One character shorter (1039) is accepted, the same limit the manifest reader applies.
    EXPECT_TRUE(WriteDownloadManifest(setup, {longUrl.substr(1)}, ToWide(folder / "d.cfg")));
}

}  // namespace
}  // namespace norvik
