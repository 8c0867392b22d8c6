/*
 * Verifies downloaded bytes and starts new transfers for blocks that fail. When an in-memory image
 * exists, CheckHash tests it against the manifest's block digests and whole-file digest. Each bad
 * block is reported to the range table, which may name the mirror that served it, and is then
 * fetched again through RepairData. RepairData picks a mirror, offering the CDN fallback when it
 * is valid, and inserts and starts a new transfer item. Without an image, the target file on disk
 * is hashed whole.
 */
#include <sys/stat.h>

#include "download/DownloaderCurl.h"
#include "download/Md5.h"
#include "platform/MonotonicTick.h"
#include "platform/TextCodec.h"
#include "system/InstallLog.h"

namespace norvik {

int DownloaderCurl::CheckHash() {
    if (image_.Exists()) {
        const std::vector<ByteRange> badBlocks =
            image_.FindBadBlocks(manifest_.wholeFileDigest, manifest_.blockDigests);
        if (badBlocks.empty()) {
            // With no bad block, the image passes only when the block digests cover it or its
            // whole-file digest matches.
            return PassesWithoutBadBlocks() ? 1 : 0;
        }
        for (const ByteRange& block : badBlocks) {
            if (const std::optional<std::string> mirror =
                    ranges_.NoteBadBlock(block.first, block.last)) {
                LogLine("Download_CheckHash : start(%d), end(%d) served bad by (%s).\n",
                        static_cast<int>(block.first), static_cast<int>(block.last),
                        mirror->c_str());
            }
        }
        // Every bad block is noted, and the check marked done, before the first repair transfer
        // starts.
        ranges_.NoteCheckDone();
        for (const ByteRange& block : badBlocks) {
            RepairData(block.first, block.last);
            repairMode_ = true;
        }
        // Returns 0 while repairs run. Each repair is a new transfer, so the next CheckFinish that
        // finds none left checks again.
        return 0;
    }
    // A target file that is missing or cannot be hashed fails the check.
    struct stat info {};
    Md5Digest digest;
    if (stat(manifest_.targetPath.c_str(), &info) != 0 ||
        !Md5OfFile(ToWide(manifest_.targetPath), digest)) {
        return 0;
    }
    return Md5UpperHex(digest) == manifest_.wholeFileDigest ? 1 : 0;
}

HRESULT DownloaderCurl::RepairData(std::uint32_t first, std::uint32_t last) {
    const std::optional<MirrorPick> pick =
        ranges_.PickRepairMirror(first, last, cdnFallback_.valid ? cdnFallback_.url : "");
    if (!pick) {
        LogLine("Download_RepairData : GetBestURL error, start(%d), end(%d).\n",
                static_cast<int>(first), static_cast<int>(last));
        // Cleared so that GetRepairUrl reports that no mirror could be chosen.
        repairUrl_.Set("");
        return E_INVALIDARG;
    }
    NoteCdnUse(pick->cdn);
    repairUrl_.Set(pick->url);
    DownloadItem& repair = ranges_.InsertRepair(pick->url, first, last, CurrentTick());
    LogLine("Download_RepairData : GetBestURL Info, start(%d), end(%d), ID(%d).\n",
            static_cast<int>(first), static_cast<int>(last), repair.id);
    return BeginDownloadItem(repair);
}

bool DownloaderCurl::PassesWithoutBadBlocks() {
    if (image_.CoveredBy(manifest_.blockDigests.size()) ||
        image_.HasWholeDigest(manifest_.wholeFileDigest)) {
        return true;
    }
    // Bytes that no block digest covers and a whole-file digest that differs: nothing tells
    // which bytes to fetch again, and the file must not pass.
    LogLine(
        "Download_CheckHash : the whole-file digest differs and no block digest covers the "
        "rest.\n");
    // CheckFinish reads this flag to end the download with CheckHashError instead of waiting for
    // more transfers.
    digestMismatch_ = true;
    return false;
}

void DownloaderCurl::NoteCdnUse(bool cdn) {
    if (cdn) {
        usingCdn_ = true;
    }
}

}  // namespace norvik
