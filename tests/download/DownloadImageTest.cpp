/*
 * Tests DownloadImage, a mapped download target whose 1 MiB blocks are digested as writes complete
 * them and which reports the byte ranges to repair. The helpers map a zero-filled memfd as the
 * image, replay four interleaved ranged transfers chunk by chunk, and claim and digest each block
 * a write completes. A reference check finds bad blocks straight from the bytes, so FindBadBlocks
 * can be compared with it whether digests were taken during the writes or not at all. Further
 * tests cover rewrites after digesting, claims that exclude each other, release during a claim,
 * coverage queries and the bytes reaching the mapped file.
 */
#include "download/DownloadImage.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/files/UniqueFd.h"
#include "tests/download/DownloadTestSupport.h"
#include "tests/support/TemporaryFolder.h"

namespace norvik {
namespace {

using testing::BlockDigests;
using testing::UpperMd5;

// Block offsets and sizes below are written in units of the manifest block size, the 1 MiB the
// digests are listed for.
constexpr std::uint32_t kMiB = kManifestBlockSize;
// The piece a simulated transfer writes per turn, so a full block takes 64 writes to complete.
constexpr std::uint32_t kChunk = 16384;

// The check as the download's rules state it: the whole digest first, then every listed block
// in order; the blocks to repair, none when it passes.
std::vector<ByteRange> ReferenceBadBlocks(const std::string& image, const std::string& whole,
                                          const std::vector<std::string>& blocks) {
    // A matching whole digest ends the check with nothing to repair, even when block digests are
    // wrong. Without a whole digest the block list decides, and with no blocks listed nothing is
    // bad.
    if (UpperMd5(image) == whole) {
        return {};
    }
    std::vector<ByteRange> bad;
    const std::size_t total = image.size();
    std::size_t offset = 0;
    for (const std::string& digest : blocks) {
        // A block ending before the image's end is checked as a full block. The block that reaches
        // the end is checked over the rest of the image and stops the loop, so digests listed past
        // it are never read. Example: for a 2 MiB image at offset 1 MiB, 1 + 1 is not below 2, so
        // block 1 is checked as [1 MiB, 2 MiB - 1] and a third digest is ignored. Blocks past the
        // list are never checked.
        if (offset + kMiB < total) {
            if (UpperMd5(image.substr(offset, kMiB)) != digest) {
                // Ranges are inclusive at both ends, as FindBadBlocks reports them.
                bad.push_back({static_cast<std::uint32_t>(offset),
                               static_cast<std::uint32_t>(offset + kMiB - 1)});
            }
            offset += kMiB;
            continue;
        }
        if (UpperMd5(image.substr(offset)) != digest) {
            bad.push_back(
                {static_cast<std::uint32_t>(offset), static_cast<std::uint32_t>(total - 1)});
        }
        break;
    }
    return bad;
}

// Maps a new zero-filled file of size bytes as the image, as the download maps its target.
bool MapNewFile(DownloadImage& image, std::uint32_t size) {
    // Map is called only when the memfd opened and was resized; the new bytes read as zero, like a
    // hole that never arrives.
    const UniqueFd file(memfd_create("image", MFD_CLOEXEC));
    return file.IsOpen() && ftruncate(file.Get(), size) == 0 && image.Map(file.Get(), size);
}

// Digests every block the write completed, as a transfer thread does after its write.
void DigestCompleted(DownloadImage& image, std::uint32_t position, std::uint32_t length) {
    // Keeps claiming while the write leaves a complete, unclaimed block, since one write across a
    // boundary can complete two.
    while (auto claim = image.ClaimCompletedBlock(position, length)) {
        image.StoreDigest(*claim, Md5OfBuffer(claim->bytes.get() + claim->offset, claim->length));
    }
}

// Writes the image as four ranged transfers would, a chunk of each in turn, leaving out
// [holeFrom, holeTo).
void FillAsTransfers(DownloadImage& image, const std::string& bytes, bool digestAsCompleted,
                     std::size_t holeFrom = 0, std::size_t holeTo = 0) {
    // Adding one makes the four ranges cover every byte when the size is not a multiple of 4. The
    // last range is clipped by bytes.size(): for 2 MiB + 10 bytes, range is 524291 and the fourth
    // transfer stops at 2097162, not 2097164.
    const std::size_t range = bytes.size() / 4 + 1;
    // Each step writes one chunk of every transfer in turn, so blocks fill interleaved and
    // complete out of order.
    for (std::size_t step = 0; step * kChunk < range; ++step) {
        for (std::size_t transfer = 0; transfer < 4; ++transfer) {
            const std::size_t from = transfer * range + step * kChunk;
            const std::size_t to = std::min({from + kChunk, (transfer + 1) * range, bytes.size()});
            // Splits the chunk around the hole: the part before holeFrom and the part from holeTo
            // on. With no hole (0, 0) the first piece is empty and the second is the whole chunk.
            const std::pair<std::size_t, std::size_t> pieces[] = {{from, std::min(to, holeFrom)},
                                                                  {std::max(from, holeTo), to}};
            for (const auto& [pieceFrom, pieceTo] : pieces) {
                if (pieceFrom >= pieceTo) {
                    continue;
                }
                const auto position = static_cast<std::uint32_t>(pieceFrom);
                const auto length = static_cast<std::uint32_t>(pieceTo - pieceFrom);
                image.Write(position, bytes.data() + pieceFrom, length);
                if (digestAsCompleted) {
                    DigestCompleted(image, position, length);
                }
            }
        }
    }
}

// One row of the check table: the bytes that arrive are built from a pseudo-random file, the
// digests from that file, and expected names the ranges both checks must report.
struct CheckCase {
    const char* name;
    std::size_t size;
    std::vector<std::size_t> flipped;  // bytes that arrive different from the file
    int listed;                        // block digests listed; -1: all
    int extraDigests;                  // digests listed past the last block
    bool wholeDigest;                  // false: no digests at all
    int wrongDigestOf;                 // a listed block whose digest is wrong; -1: none
    // These bytes are zeroed in the reference copy and never written, so the zero-filled mapping
    // holds the same zeros.
    std::size_t holeFrom, holeTo;      // bytes that never arrive
    std::vector<ByteRange> expected;
};

// Digesting blocks as they complete gives the very result of digesting the image at the end.
TEST(DownloadImageTest, DigestsTakenAsBlocksCompleteGiveTheResultOfTheFullCheck) {
    // Six full blocks and a half-size last block.
    const std::uint32_t sixAndAHalf = 6 * kMiB + kMiB / 2;
    // In the case of fewer digests with the bad block past the list, the whole digest fails but no
    // listed block does, so nothing is reported. With a hole across the block 0/1 boundary,
    // neither block ever completes, so FindBadBlocks must digest them itself.
    const CheckCase cases[] = {
        {"2 MiB with three digests", 2 * kMiB, {}, -1, 1, true, -1, 0, 0, {}},
        {"2 MiB, last block bad",
         2 * kMiB,
         {kMiB + 7},
         -1,
         1,
         true,
         -1,
         0,
         0,
         {{kMiB, 2 * kMiB - 1}}},
        {"blocks 0, 2 and 5 bad",
         sixAndAHalf,
         {10, 2 * kMiB + 5, 5 * kMiB + 70000},
         -1,
         0,
         true,
         -1,
         0,
         0,
         {{0, kMiB - 1}, {2 * kMiB, 3 * kMiB - 1}, {5 * kMiB, 6 * kMiB - 1}}},
        {"short last block bad",
         sixAndAHalf,
         {sixAndAHalf - 1},
         -1,
         0,
         true,
         -1,
         0,
         0,
         {{6 * kMiB, sixAndAHalf - 1}}},
        {"fewer digests, bad block past the list",
         4 * kMiB,
         {3 * kMiB + 1},
         2,
         0,
         true,
         -1,
         0,
         0,
         {}},
        {"fewer digests, bad listed block",
         4 * kMiB,
         {kMiB + 1, 3 * kMiB + 1},
         2,
         0,
         true,
         -1,
         0,
         0,
         {{kMiB, 2 * kMiB - 1}}},
        {"no digests", 3 * kMiB, {kMiB + 1}, 0, 0, false, -1, 0, 0, {}},
        {"wrong block digest, right whole digest", 3 * kMiB, {}, -1, 0, true, 1, 0, 0, {}},
        {"bytes never arrived",
         3 * kMiB + 99,
         {},
         -1,
         0,
         true,
         -1,
         kMiB - 10,
         kMiB + 10,
         {{0, kMiB - 1}, {kMiB, 2 * kMiB - 1}}},
    };
    for (const CheckCase& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string file = testing::PseudoRandomBytes(test.size);
        std::string arrived = file;
        for (const std::size_t at : test.flipped) {
            arrived[at] = static_cast<char>(~arrived[at]);
        }
        // Zeroes the hole to match what the mapping holds where no transfer writes.
        std::fill(arrived.begin() + test.holeFrom, arrived.begin() + test.holeTo, '\0');
        std::vector<std::string> blocks = BlockDigests(file);
        if (test.listed >= 0) {
            blocks.resize(test.listed);
        }
        if (test.wrongDigestOf >= 0) {
            blocks[test.wrongDigestOf] = UpperMd5("not this block");
        }
        for (int extra = 0; extra < test.extraDigests; ++extra) {
            blocks.push_back(UpperMd5("past the end"));
        }
        // Without a whole digest only the block list can decide.
        const std::string whole = test.wholeDigest ? UpperMd5(file) : "";

        // The reference is checked against the table first, so the expected ranges do not rest on
        // DownloadImage itself.
        EXPECT_EQ(ReferenceBadBlocks(arrived, whole, blocks), test.expected);
        // With false, no block is digested during the writes, so FindBadBlocks must digest
        // everything at the end and still give the same ranges.
        for (const bool digestAsCompleted : {true, false}) {
            DownloadImage image;
            ASSERT_TRUE(MapNewFile(image, static_cast<std::uint32_t>(test.size)));
            FillAsTransfers(image, arrived, digestAsCompleted, test.holeFrom, test.holeTo);
            EXPECT_EQ(image.FindBadBlocks(whole, blocks), test.expected) << digestAsCompleted;
        }
    }
}

TEST(DownloadImageTest, BytesWrittenAgainAfterTheirBlockWasDigestedAreCheckedAgain) {
    const std::string file = testing::PseudoRandomBytes(3 * kMiB);
    const std::string whole = UpperMd5(file);
    const std::vector<std::string> blocks = BlockDigests(file);
    DownloadImage image;
    ASSERT_TRUE(MapNewFile(image, 3 * kMiB));
    FillAsTransfers(image, file, true);
    ASSERT_TRUE(image.FindBadBlocks(whole, blocks).empty());

    // An overlapping transfer writes other bytes over a digested block.
    const std::string other = testing::PseudoRandomBytes(100);
    // Block 1 was already complete and digested before these bytes replace part of it.
    image.Write(kMiB + 500, other.data(), 100);
    DigestCompleted(image, kMiB + 500, 100);
    std::string arrived = file;
    arrived.replace(kMiB + 500, 100, other);
    // Block 1's stored digest must now reflect the new bytes, not those digested first.
    EXPECT_EQ(image.FindBadBlocks(whole, blocks), ReferenceBadBlocks(arrived, whole, blocks));
    EXPECT_EQ(image.FindBadBlocks(whole, blocks), (std::vector<ByteRange>{{kMiB, 2 * kMiB - 1}}));

    // A repair writes the right bytes back without digesting them first.
    image.Write(kMiB, file.data() + kMiB, kMiB);
    // No claim follows the repair write, so the check passes only if block 1 is not judged by the
    // digest stored for the overwritten bytes.
    EXPECT_TRUE(image.FindBadBlocks(whole, blocks).empty());
}

TEST(DownloadImageTest, ABlockWrittenAgainIsDigestedOnceWhenAllOfItHasComeAgain) {
    // Three blocks, the last only 10 bytes long.
    const std::string file = testing::PseudoRandomBytes(2 * kMiB + 10);
    DownloadImage image;
    ASSERT_TRUE(MapNewFile(image, 2 * kMiB + 10));
    FillAsTransfers(image, file, true);

    // A repair of block 1 arrives chunk by chunk: only its last chunk completes it again.
    int claims = 0;
    // 64 chunks of 16384 bytes rewrite block 1 exactly.
    for (std::uint32_t position = kMiB; position < 2 * kMiB; position += kChunk) {
        image.Write(position, file.data() + position, kChunk);
        while (auto claim = image.ClaimCompletedBlock(position, kChunk)) {
            ++claims;
            // A claim at any earlier chunk would mean a block was digested before all of it had
            // come again.
            EXPECT_EQ(position, 2 * kMiB - kChunk);
            // Block 1 is a full block, so the digest covers kMiB bytes.
            image.StoreDigest(*claim, Md5OfBuffer(claim->bytes.get() + claim->offset, kMiB));
        }
    }
    EXPECT_EQ(claims, 1);
    EXPECT_TRUE(image.FindBadBlocks(UpperMd5(file), BlockDigests(file)).empty());
}

TEST(DownloadImageTest, IsTheMappedFileItself) {
    const std::string file = testing::PseudoRandomBytes(2 * kMiB + 10);
    const UniqueFd mapped(memfd_create("target", MFD_CLOEXEC));
    ASSERT_TRUE(mapped.IsOpen());
    ASSERT_EQ(ftruncate(mapped.Get(), static_cast<off_t>(file.size())), 0);
    DownloadImage image;
    ASSERT_TRUE(image.Map(mapped.Get(), static_cast<std::uint32_t>(file.size())));
    FillAsTransfers(image, file, true);
    // Bytes written through the mapping must be in the file once it is released.
    image.Release();

    // pread goes through the descriptor, not the mapping, so it sees what the file itself holds.
    std::string onDisk(file.size(), '\0');
    ASSERT_EQ(pread(mapped.Get(), onDisk.data(), onDisk.size(), 0),
              static_cast<ssize_t>(file.size()));
    EXPECT_TRUE(onDisk == file) << "the file holds other bytes than were written";
}

TEST(DownloadImageTest, TellsWhetherBlockDigestsCoverItAndWhetherItHasTheWholeDigest) {
    const std::string file = testing::PseudoRandomBytes(2 * kMiB + 10);
    DownloadImage image;
    ASSERT_TRUE(MapNewFile(image, 2 * kMiB + 10));
    image.Write(0, file.data(), 2 * kMiB + 10);
    // 2 MiB + 10 bytes make three blocks, so three or more digests cover the image and two do not.
    EXPECT_TRUE(image.CoveredBy(3));
    EXPECT_TRUE(image.CoveredBy(4));
    EXPECT_FALSE(image.CoveredBy(2));
    EXPECT_TRUE(image.HasWholeDigest(UpperMd5(file)));
    // An empty digest text never matches.
    EXPECT_FALSE(image.HasWholeDigest(""));

    DownloadImage empty;
    ASSERT_TRUE(MapNewFile(empty, 0));
    EXPECT_FALSE(empty.CoveredBy(0));  // its one empty block still needs a digest
    EXPECT_TRUE(empty.CoveredBy(1));
    EXPECT_TRUE(empty.HasWholeDigest(UpperMd5("")));
}

TEST(DownloadImageTest, OnlyCompleteBlocksAreClaimedAndAClaimHoldsOffWritesAndTheBytes) {
    const std::string file = testing::PseudoRandomBytes(2 * kMiB + 10);
    DownloadImage image;
    ASSERT_TRUE(MapNewFile(image, 2 * kMiB + 10));

    image.Write(0, file.data(), kMiB / 2);
    // Half a block is not complete, so nothing is claimed.
    EXPECT_FALSE(image.ClaimCompletedBlock(0, kMiB / 2));
    // Starts 4 bytes back and ends at kMiB + 10: block 0 is now complete and block 1 holds only 10
    // bytes.
    image.Write(kMiB / 2 - 4, file.data() + kMiB / 2 - 4, kMiB / 2 + 14);  // overlaps, spills
    auto claim = image.ClaimCompletedBlock(kMiB / 2 - 4, kMiB / 2 + 14);
    ASSERT_TRUE(claim);
    EXPECT_EQ(claim->block, 0u);
    EXPECT_EQ(claim->length, kMiB);
    // Block 0 is claimed, so it cannot be claimed again until the digest is stored.
    EXPECT_FALSE(image.ClaimCompletedBlock(0, kMiB));  // already being digested
    // The range touches byte kMiB - 1 of the claimed block 0. The next check starts at block 1,
    // which is not claimed.
    EXPECT_TRUE(image.IsBeingDigested(kMiB - 1, 2));
    EXPECT_FALSE(image.IsBeingDigested(kMiB, 10));

    // Freed while claimed: the claim keeps the bytes, its digest goes nowhere.
    image.Release();
    EXPECT_FALSE(image.IsBeingDigested(0, 10));
    const Md5Digest digest = Md5OfBuffer(claim->bytes.get() + claim->offset, claim->length);
    EXPECT_EQ(Md5UpperHex(digest), UpperMd5(file.substr(0, kMiB)));
    // Storing after release must not bring the image back.
    image.StoreDigest(*claim, digest);
    EXPECT_FALSE(image.Exists());
}

}  // namespace
}  // namespace norvik
