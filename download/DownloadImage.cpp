/*
 * Keeps the target file mapped read-only while writes go through pwrite on a duplicated
 * descriptor, and records for each 1 MiB block which byte spans have been written. Write clears
 * the touched blocks' digests and passes spans to MarkWritten, which merges them until a block is
 * covered whole. ClaimCompletedBlock then hands that block out with a shared pointer to the
 * mapping so it can be hashed outside the lock, and StoreDigest records the result. FindBadBlocks
 * compares stored or freshly computed block digests with the manifest's, and IncompleteSpans lists
 * the blocks still short. Before Map, or after Release, the image is empty and Write does nothing.
 */
#include "download/DownloadImage.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace norvik {

// Releasing first means a failed Map leaves no image rather than the earlier one.
bool DownloadImage::Map(int fd, std::uint32_t size) {
    Release();
    // An empty file still gets a mapping, never touched, so that the image exists.
    const std::size_t length = std::max<std::size_t>(size, 1);
    // The duplicate is what later pwrite calls use. The mapping itself stays valid after fd is
    // closed.
    file_.Reset(fcntl(fd, F_DUPFD_CLOEXEC, 0));
    void* memory =
        file_.IsOpen() ? mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, 0) : MAP_FAILED;
    if (memory == MAP_FAILED) {
        file_.Reset();
        return false;
    }
    // The deleter captures length, so munmap gets the mapped length even in the 1-byte case.
    // Claims sharing bytes_ keep the mapping alive until the last of them is dropped.
    bytes_.reset(static_cast<std::uint8_t*>(memory),
                 [length](std::uint8_t* image) { munmap(image, length); });
    size_ = size;
    // Rounds up: 2,621,440 bytes (2.5 MiB) gives 3 blocks. Size 0 gives none, though BlockCount
    // still reports 1.
    blocks_.assign((static_cast<std::size_t>(size) + kManifestBlockSize - 1) / kManifestBlockSize,
                   Block{});
    return true;
}

void DownloadImage::Release() {
    bytes_.reset();
    file_.Reset();
    size_ = 0;
    blocks_.clear();
}

// The last block may be short: in a 2.5 MiB image, block 2 holds 524,288 bytes. Block must lie
// within the image, since size_ - offset is unsigned.
std::uint32_t DownloadImage::BlockLength(std::size_t block) const {
    const std::size_t offset = block * kManifestBlockSize;
    return static_cast<std::uint32_t>(std::min<std::size_t>(kManifestBlockSize, size_ - offset));
}

std::pair<std::size_t, std::size_t> DownloadImage::BlocksTouched(std::uint32_t position,
                                                                 std::uint32_t length) const {
    // Empty ranges, and ranges starting at or past the end, touch no blocks. A range running past
    // the end is clipped to size_.
    if (length == 0 || position >= size_) {
        return {0, 0};
    }
    const std::size_t end = std::min<std::size_t>(std::size_t{position} + length, size_);
    // Position 1,048,000 with length 1,000 ends at 1,049,000 and gives blocks 0 up to 2, that is
    // blocks 0 and 1.
    return {position / kManifestBlockSize, (end - 1) / kManifestBlockSize + 1};
}

bool DownloadImage::IsBeingDigested(std::uint32_t position, std::uint32_t length) const {
    const auto [first, past] = BlocksTouched(position, length);
    for (std::size_t block = first; block < past; ++block) {
        if (blocks_[block].beingDigested) {
            return true;
        }
    }
    return false;
}

void DownloadImage::Write(std::uint32_t position, const void* data, std::uint32_t length) {
    if (!Exists() || position >= size_) {
        return;
    }
    // Clipped so that no byte is written past the image's end.
    length = std::min(length, size_ - position);
    // Written through the file, which the mapping shows: a write fault per page of the mapping
    // costs several times as much where the file's space is reserved but not yet written.
    for (std::uint32_t written = 0; written < length;) {
        const ssize_t result = pwrite(file_.Get(), static_cast<const std::uint8_t*>(data) + written,
                                      length - written, static_cast<off_t>(position) + written);
        // EINTR retries at the same offset. A short write advances and writes the rest.
        if (result < 0 && errno == EINTR) {
            continue;
        }
        if (result <= 0) {
            break;  // the bytes that did not land fail their block's digest and come again
        }
        written += static_cast<std::uint32_t>(result);
    }
    // Spans are marked for the whole clipped length, whatever pwrite managed.
    const auto [first, past] = BlocksTouched(position, length);
    const std::size_t end = std::size_t{position} + length;
    for (std::size_t block = first; block < past; ++block) {
        const std::size_t blockStart = block * kManifestBlockSize;
        // from and to are offsets inside the block. Writing 1,048,000 to 1,049,000 marks
        // [1,048,000, 1,048,576) in block 0 and [0, 424) in block 1.
        const std::size_t from = std::max<std::size_t>(position, blockStart) - blockStart;
        const std::size_t to = std::min<std::size_t>(end, blockStart + BlockLength(block));
        // Dropping the digest makes the block be hashed again once it is complete.
        blocks_[block].digest.reset();
        MarkWritten(block, static_cast<std::uint32_t>(from),
                    static_cast<std::uint32_t>(to - blockStart));
    }
}

void DownloadImage::MarkWritten(std::size_t block, std::uint32_t from, std::uint32_t to) {
    Block& state = blocks_[block];
    auto& spans = state.written;
    if (state.complete) {
        // Written again (a repair): complete once more when all of it has come again, so that
        // it is digested once then rather than after every chunk.
        state.complete = false;
        spans.clear();
    }
    // Transfers write forward, so the new span usually extends the one it follows.
    auto next = std::upper_bound(spans.begin(), spans.end(), std::make_pair(from, to));
    // Ends are exclusive, so a previous span that merely touches from is extended. Otherwise the
    // new span is inserted in order.
    if (next != spans.begin() && std::prev(next)->second >= from) {
        --next;
        next->second = std::max(next->second, to);
    } else {
        next = spans.insert(next, {from, to});
    }
    auto following = std::next(next);
    // Later spans that now overlap or touch are absorbed: [0,10) and [20,30) plus a new [10,20)
    // become [0,30).
    while (following != spans.end() && following->first <= next->second) {
        next->second = std::max(next->second, following->second);
        following = spans.erase(following);
    }
    // A block is complete only when a single span runs from 0 to the block's length.
    state.complete =
        spans.size() == 1 && spans.front().first == 0 && spans.front().second == BlockLength(block);
    if (state.complete) {
        // A complete block needs no span list, so its memory is given back.
        spans.clear();
        spans.shrink_to_fit();
    }
}

std::optional<DownloadImage::BlockClaim> DownloadImage::ClaimCompletedBlock(std::uint32_t position,
                                                                            std::uint32_t length) {
    const auto [first, past] = BlocksTouched(position, length);
    for (std::size_t block = first; block < past; ++block) {
        Block& state = blocks_[block];
        // Skips blocks already digested or being digested. It returns at the first eligible block,
        // so later ones wait for another call.
        if (state.complete && !state.beingDigested && !state.digest) {
            state.beingDigested = true;
            const auto offset = static_cast<std::uint32_t>(block * kManifestBlockSize);
            // The claim copies bytes_, so the mapping survives a Release made while the block is
            // hashed.
            return BlockClaim{block, bytes_, offset, BlockLength(block)};
        }
    }
    return std::nullopt;
}

void DownloadImage::StoreDigest(const BlockClaim& claim, const Md5Digest& digest) {
    // A claim made on an image since released or remapped holds a different pointer, so its digest
    // is dropped.
    if (claim.bytes != bytes_) {
        return;
    }
    Block& state = blocks_[claim.block];
    state.beingDigested = false;
    state.digest = digest;
}

std::string DownloadImage::BlockHex(std::size_t block) const {
    // Uses the stored digest when there is one. Otherwise it hashes the block straight from the
    // mapping; block 0 of an empty image hashes no bytes.
    if (block < blocks_.size() && blocks_[block].digest) {
        return Md5UpperHex(*blocks_[block].digest);
    }
    const std::size_t offset = block * kManifestBlockSize;
    return Md5UpperHex(Md5OfBuffer(bytes_.get() + offset, BlockLength(block)));
}

std::vector<ByteRange> DownloadImage::FindBadBlocks(
    const std::string& wholeDigest, const std::vector<std::string>& blockDigests) const {
    std::vector<ByteRange> bad;
    if (!Exists()) {
        return bad;
    }
    // Checks only blocks that both exist and have a listed digest.
    const std::size_t listed = std::min(blockDigests.size(), BlockCount());
    for (std::size_t block = 0; block < listed; ++block) {
        if (BlockHex(block) != blockDigests[block]) {
            const auto first = static_cast<std::uint32_t>(block * kManifestBlockSize);
            // The range is inclusive: block 1 of a 2.5 MiB image gives 1,048,576 to 2,097,151.
            bad.push_back({first, first + BlockLength(block) - 1});
        }
    }
    // Every listed block matching passes whatever the whole digest says, so it is computed only
    // when a block differs.
    if (!bad.empty() && HasWholeDigest(wholeDigest)) {
        bad.clear();
    }
    return bad;
}

std::vector<ByteRange> DownloadImage::IncompleteSpans() const {
    std::vector<ByteRange> spans;
    for (std::size_t block = 0; block < blocks_.size(); ++block) {
        if (blocks_[block].complete) {
            continue;
        }
        const auto first = static_cast<std::uint32_t>(block * kManifestBlockSize);
        const std::uint32_t last = first + BlockLength(block) - 1;
        // Widened to 64 bits so last + 1 cannot wrap. Adjacent short blocks merge: blocks 1 and 2
        // of a 2.5 MiB image give one range, 1,048,576 to 2,621,439.
        if (!spans.empty() && std::uint64_t{spans.back().last} + 1 == first) {
            spans.back().last = last;
        } else {
            spans.push_back({first, last});
        }
    }
    return spans;
}

std::size_t DownloadImage::BlockCount() const {
    // An empty image still has one (empty) last block.
    return std::max<std::size_t>(blocks_.size(), 1);
}

// An empty image needs one digest; a 2.5 MiB image needs three.
bool DownloadImage::CoveredBy(std::size_t blockDigestCount) const {
    return blockDigestCount >= BlockCount();
}

bool DownloadImage::HasWholeDigest(const std::string& wholeDigest) const {
    // Hashes the whole mapping on every call.
    return Exists() && Md5UpperHex(Md5OfBuffer(bytes_.get(), size_)) == wholeDigest;
}

}  // namespace norvik
