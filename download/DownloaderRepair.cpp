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
        for (const ByteRange& block : badBlocks) {
            RepairData(block.first, block.last);
            repairMode_ = true;
        }
        return badBlocks.empty() ? 1 : 0;
    }
    struct stat info {};
    Md5Digest digest;
    if (stat(manifest_.targetPath.c_str(), &info) != 0 ||
        !Md5OfFile(ToWide(manifest_.targetPath), digest)) {
        return 0;
    }
    return Md5UpperHex(digest) == manifest_.wholeFileDigest ? 1 : 0;
}

HRESULT DownloaderCurl::RepairData(std::uint32_t first, std::uint32_t last) {
    std::string avoidUrl;
    for (const auto& [id, item] : items_) {
        if (item.start <= first && item.end >= last) {
            avoidUrl = item.url;
            break;
        }
    }
    const std::optional<std::string> url = BestUrlOrCdnFallback(avoidUrl);
    if (!url) {
        LogLine("Download_RepairData : GetBestURL error, start(%d), end(%d).\n",
                static_cast<int>(first), static_cast<int>(last));
        repairUrl_.Set("");
        return E_INVALIDARG;
    }
    repairUrl_.Set(*url);
    DownloadItem repair;
    repair.url = *url;
    repair.start = repair.current = first;
    repair.end = last;
    repair.lastDataTick = repair.startTick = CurrentTick();
    repair.status = E_Status_Runing;
    DownloadItem& inserted = InsertItem(repair);
    LogLine("Download_RepairData : GetBestURL Info, start(%d), end(%d), ID(%d).\n",
            static_cast<int>(first), static_cast<int>(last), inserted.id);
    return BeginDownloadItem(inserted);
}

void DownloaderCurl::SetDownloadProgress(std::uint32_t total, std::uint32_t downloaded,
                                         int targetTransfers, const UrlCfg& cdnFallback) {
    total_ = total;
    downloaded_ = downloaded;
    targetTransferCount_ = targetTransfers;
    cdnFallback_ = cdnFallback;
    running_ = true;
}

void DownloaderCurl::SetBlockDigests(const std::string& wholeDigest,
                                     const std::vector<std::string>& blocks) {
    manifest_.wholeFileDigest = wholeDigest;
    manifest_.blockDigests = blocks;
}

}  // namespace norvik
