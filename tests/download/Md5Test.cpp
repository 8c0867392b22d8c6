/*
 * Tests the MD5 code against known message and digest pairs and against OpenSSL's EVP MD5 on
 * pseudo-random data. Each length is hashed in one call and again streamed through Md5Init,
 * Md5Update and Md5Final in uneven pieces, and the two results must agree. It also checks the hex
 * helpers, including their letter case and the buffer sizes they accept, and hashing a file by
 * path.
 */
#include "download/Md5.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <cstring>
#include <string>

#include "platform/TextCodec.h"
#include "tests/support/TemporaryFolder.h"

namespace norvik {
namespace {

using testing::TemporaryFolder;

std::string LowerHexOf(const std::string& text) {
    return Md5LowerHex(Md5OfBuffer(text.data(), text.size()));
}

// OpenSSL serves as a separate reference. The digest length it reports is not checked.
Md5Digest OpensslMd5(const std::string& data) {
    Md5Digest digest{};
    unsigned int size = 0;
    EVP_Digest(data.data(), data.size(), digest.data(), &size, EVP_md5(), nullptr);
    return digest;
}

TEST(Md5Test, MatchesReferenceVectors) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& [message, expected] : vectors) {
        EXPECT_EQ(LowerHexOf(message), expected) << '"' << message << '"';
    }
}

TEST(Md5Test, AgreesWithOpensslAcrossBlockBoundariesAndChunkings) {
    // 55 and 56 fall on either side of the point where padding and the 8-byte length stop fitting
    // in one 64-byte block. 63, 64 and 65 fall around a block edge.
    const std::size_t lengths[] = {0, 1, 55, 56, 63, 64, 65, 1 << 20, (1 << 20) + 1};
    for (std::size_t length : lengths) {
        const std::string data = testing::PseudoRandomBytes(length);
        const Md5Digest expected = OpensslMd5(data);
        EXPECT_EQ(Md5OfBuffer(data.data(), data.size()), expected) << length;

        // Uneven pieces exercise the partial-block buffer.
        Md5Context context;
        Md5Init(context);
        std::size_t offset = 0;
        // Pieces grow 1, 4, 13, 40, 121, and so on, and the last one is cut to what remains. For
        // length 0 the loop never runs, and Md5Final must still give the empty digest.
        for (std::size_t piece = 1; offset < length; piece = piece * 3 + 1) {
            const std::size_t take = std::min(piece, length - offset);
            Md5Update(context, data.data() + offset, take);
            offset += take;
        }
        Md5Digest streamed;
        Md5Final(context, streamed);
        EXPECT_EQ(streamed, expected) << length;
    }
}

TEST(Md5Test, HexHelpersUseTheirCaseAndRefuseSmallBuffers) {
    const std::string data = "abc";
    char out[40];
    std::memset(out, 'x', sizeof(out));
    // A 31-byte buffer is refused before anything is written, so out[0] is still 'x'.
    EXPECT_FALSE(Md5HexOfBuffer(data.data(), data.size(), out, 31));
    EXPECT_EQ(out[0], 'x');

    EXPECT_TRUE(Md5HexOfBuffer(data.data(), data.size(), out, sizeof(out)));
    EXPECT_STREQ(out, "900150983CD24FB0D6963F7D28E17F72");

    std::memset(out, 'x', sizeof(out));
    // With exactly 32 bytes the 32 digits are written but no terminator, so out[32] keeps its 'x'.
    // The 40-byte call above had room for one.
    EXPECT_TRUE(Md5HexOfBuffer(data.data(), data.size(), out, 32));
    EXPECT_EQ(std::string(out, 32), "900150983CD24FB0D6963F7D28E17F72");
    EXPECT_EQ(out[32], 'x');

    EXPECT_EQ(Md5UpperHex(Md5OfBuffer("", 0)), "D41D8CD98F00B204E9800998ECF8427E");
}

// The file is 3 MiB plus 17 bytes, so it ends partway through a block.
TEST(Md5Test, FileDigestMatchesBufferAndFailsForMissingOrUnreadablePaths) {
    TemporaryFolder folder;
    const std::string data =
        testing::WritePseudoRandomFile(folder / "setup.exe", 3 * (1 << 20) + 17);

    Md5Digest digest{};
    ASSERT_TRUE(Md5OfFile(ToWide(folder / "setup.exe"), digest));
    EXPECT_EQ(digest, OpensslMd5(data));

    testing::WriteTextFile(folder / "empty.exe", "");
    ASSERT_TRUE(Md5OfFile(ToWide(folder / "empty.exe"), digest));
    EXPECT_EQ(Md5LowerHex(digest), "d41d8cd98f00b204e9800998ecf8427e");

    EXPECT_FALSE(Md5OfFile(ToWide(folder / "missing.exe"), digest));
    // A directory path fails just as a missing file does.
    EXPECT_FALSE(Md5OfFile(ToWide(folder.Path()), digest));
}

}  // namespace
}  // namespace norvik
