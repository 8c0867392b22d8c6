#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "download/DownloadCfg.h"
#include "download/Md5.h"
#include "platform/files/UniqueFd.h"

namespace norvik {

// First and last byte of a span of the file, inclusive.
struct ByteRange {
    std::uint32_t first = 0;
    std::uint32_t last = 0;
    bool operator==(const ByteRange& other) const {
        return first == other.first && last == other.last;
    }
};

// The image of the file being downloaded, a shared mapping of the target file itself (so memory
// does not grow with the file), with the MD5 digest of every 1 MiB block whose bytes have all
// arrived. Blocks are digested as they complete, by the thread that completed
// them and outside the download lock, so the final check rarely digests anything. Not
// thread-safe: every call is made under the download lock; only the bytes of a claimed block
// are read without it.
class DownloadImage {
  public:
    // A complete block handed out to be digested without the lock; keeps the bytes alive.
    struct BlockClaim {
        std::size_t block = 0;
        std::shared_ptr<const std::uint8_t> bytes;  // the whole image
        std::uint32_t offset = 0;
        std::uint32_t length = 0;
    };

    // Maps the first size bytes of the open file fd (at least that long, open for reading and
    // writing), replacing any earlier image; false when they cannot be mapped. The image keeps a
    // descriptor of its own, so fd may be closed.
    bool Map(int fd, std::uint32_t size);
    // Drops the image; bytes still claimed stay mapped until their digest is stored.
    void Release();
    bool Exists() const { return bytes_ != nullptr; }
    std::uint32_t Size() const { return size_; }

    // Whether bytes [position, position + length) lie in a block that is being digested; such
    // bytes must not be written until its digest is stored.
    bool IsBeingDigested(std::uint32_t position, std::uint32_t length) const;
    // Writes length bytes at position into the file (clipped to the image) and forgets the
    // digests of the blocks they touch; a complete block written again counts as complete (and is
    // digested) once all of it has been written again.
    void Write(std::uint32_t position, const void* data, std::uint32_t length);
    // A complete, undigested block among those bytes [position, position + length) touch,
    // marked as being digested; none when there is no such block.
    std::optional<BlockClaim> ClaimCompletedBlock(std::uint32_t position, std::uint32_t length);
    // Stores the digest of a claimed block and ends its claim (ignored for a released image).
    void StoreDigest(const BlockClaim& claim, const Md5Digest& digest);

    // The blocks to fetch again: none when the whole image has wholeDigest or every listed
    // block has its digest (element k of blockDigests for block k; blocks past the list and
    // digests past the last block are not checked); otherwise every listed block that differs,
    // in order. Digests are 32 upper-case hex digits.
    std::vector<ByteRange> FindBadBlocks(const std::string& wholeDigest,
                                         const std::vector<std::string>& blockDigests) const;
    // The runs of blocks not all of whose bytes have been written, in order.
    std::vector<ByteRange> IncompleteSpans() const;
    // Whether that many block digests cover every block of the image.
    bool CoveredBy(std::size_t blockDigestCount) const;
    // Whether the whole image has this digest (32 upper-case hex digits).
    bool HasWholeDigest(const std::string& wholeDigest) const;

  private:
    struct Block {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> written;  // [from, to), sorted
        bool complete = false;
        bool beingDigested = false;
        std::optional<Md5Digest> digest;
    };

    std::uint32_t BlockLength(std::size_t block) const;
    std::size_t BlockCount() const;
    // Blocks that bytes [position, position + length) touch: first and one past the last.
    std::pair<std::size_t, std::size_t> BlocksTouched(std::uint32_t position,
                                                      std::uint32_t length) const;
    void MarkWritten(std::size_t block, std::uint32_t from, std::uint32_t to);
    std::string BlockHex(std::size_t block) const;

    UniqueFd file_;
    std::shared_ptr<std::uint8_t> bytes_;
    std::uint32_t size_ = 0;
    std::vector<Block> blocks_;
};

}  // namespace norvik
