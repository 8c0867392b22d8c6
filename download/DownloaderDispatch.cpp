#include <chrono>
#include <thread>

#include "download/DownloaderCurl.h"
#include "platform/MonotonicTick.h"
#include "system/InstallLog.h"

namespace norvik {
namespace {

constexpr auto kPassInterval = std::chrono::milliseconds(2000);
constexpr std::uint32_t kStallMs = 6000;
constexpr double kNoStallHandlingAbove = 0.9;
constexpr std::uint32_t kSmallestSplitRemainder = 512000;
constexpr auto kHandOnPause = std::chrono::milliseconds(20);

// The host of an "http://HOST/download/..." URL; empty for any other shape.
std::string PlainHttpHost(const std::string& url) {
    const std::size_t scheme = url.find("http://");
    if (scheme == std::string::npos) {
        return {};
    }
    const std::size_t hostStart = scheme + 7;
    const std::size_t path = url.find("/download/", hostStart);
    return path == std::string::npos ? std::string() : url.substr(hostStart, path - hostStart);
}

// The lock is let go during the pause, as during the pass interval.
void PauseUnlocked(std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    std::this_thread::sleep_for(kHandOnPause);
    lock.lock();
}

}  // namespace

void DownloaderCurl::Dispatch() {
    LogLine("Download_Dispatch Begining.\n");
    std::unique_lock<std::mutex> lock(downloadLock_);
    bool failed = false;
    while (running_) {
        if (dispatchWake_.wait_for(lock, kPassInterval, [this] { return !running_; })) {
            break;
        }
        if (!DispatchPass(lock)) {
            failed = true;
            break;
        }
    }
    if (state_ != DownloadFinished && image_.Exists()) {
        const bool passed = CheckHash() != 0;
        if (!passed) {
            LogLine("Download_Dispatch : CheckHash download failed.\n");
        }
        // A download the loop gave up on has failed even when the listed digests match.
        if (!passed || failed) {
            state_ = DownloadFailed;
            running_ = false;
            Notify(NotifyFailed, static_cast<int>(downloaded_), static_cast<int>(total_));
        }
    }
    lock.unlock();
    LogLine("Download_Dispatch Endding.\n");
}

bool DownloaderCurl::DispatchPass(std::unique_lock<std::mutex>& lock) {
    const int itemsNow = static_cast<int>(items_.size());
    for (int id = 0; id < itemsNow && running_; ++id) {
        DownloadItem& item = items_.at(id);
        switch (item.status) {
            case E_Status_Fail:
                if (!HandOnFailedItem(lock, item)) {
                    return false;
                }
                break;
            case E_Status_Runing:
                HandOnStalledItem(lock, item);
                break;
            case E_Status_Succeed:
                SplitForFreedCapacity(item);
                break;
            default:
                break;
        }
    }
    if (running_ && !FirstItemWithTransfer()) {
        // The last check found bad blocks but no mirror to repair them from: nothing would
        // ever run again.
        LogLine("Download_Dispatch : no transfer left to repair the bad blocks.\n");
        FailDispatch(nullptr);
        return false;
    }
    return true;
}

bool DownloaderCurl::HandOnFailedItem(std::unique_lock<std::mutex>& lock, DownloadItem& item) {
    if (item.current >= std::uint64_t{item.end} + 1) {
        item.status = E_Status_StopByDispatch;
        return true;
    }
    std::optional<std::string> url = GetBestURL(item.url);
    if (!url) {
        if (!cdnFallback_.valid || cdnFallback_.url == item.url) {
            FailDispatch(&item);
            return false;
        }
        url = cdnFallback_.url;
        usingCdn_ = true;
    }
    DownloadItem& handOn = InsertHandOn(item, *url, item.current);
    PauseUnlocked(lock);
    item.status = E_Status_FailRedispatched;
    BeginDownloadItem(handOn);
    return true;
}

void DownloaderCurl::HandOnStalledItem(std::unique_lock<std::mutex>& lock, DownloadItem& item) {
    if (total_ > 0 && static_cast<double>(downloaded_) / total_ > kNoStallHandlingAbove) {
        return;
    }
    if (cdnFallback_.valid && item.url == cdnFallback_.url) {
        return;
    }
    if (CurrentTick() - item.lastDataTick < kStallMs) {
        return;
    }
    const std::optional<std::string> url = BestUrlOrCdnFallback(item.url);
    if (!url) {
        return;
    }
    DownloadItem& handOn = InsertHandOn(item, *url, item.current);
    // The stalled transfer ends at its next data, having written at most the first byte of
    // the hand-on range.
    item.end = item.current;
    PauseUnlocked(lock);
    item.status = E_Status_StopByDispatch;
    BeginDownloadItem(handOn);
}

void DownloaderCurl::SplitForFreedCapacity(const DownloadItem& finished) {
    if (CountRunning() >= targetTransferCount_) {
        return;
    }
    DownloadItem* victim = FindLargestRemaining();
    if (victim == nullptr) {
        return;
    }
    const std::uint32_t remaining = victim->end - victim->current;
    if (remaining < kSmallestSplitRemainder) {
        return;
    }
    const std::optional<std::string> url = BestUrlOrCdnFallback(victim->url);
    const std::uint32_t half = remaining / 2;
    DownloadItem& split = InsertHandOn(*victim, url ? *url : finished.url, victim->current + half);
    BeginDownloadItem(split);
    victim->end -= half;
}

std::optional<std::string> DownloaderCurl::BestUrlOrCdnFallback(const std::string& avoidUrl) {
    std::optional<std::string> url = GetBestURL(avoidUrl);
    if (!url && cdnFallback_.valid) {
        url = cdnFallback_.url;
        usingCdn_ = true;
    }
    return url;
}

DownloadItem& DownloaderCurl::InsertHandOn(const DownloadItem& from, const std::string& url,
                                           std::uint32_t first) {
    DownloadItem handOn = from;
    handOn.url = url;
    handOn.start = handOn.current = first;
    handOn.speed = 0;
    handOn.lastDataTick = handOn.startTick = CurrentTick();
    return InsertItem(handOn);
}

void DownloaderCurl::FailDispatch(const DownloadItem* item) {
    errorCode_ = repairMode_ ? RepairFailError : DispatchFailError;
    if (item != nullptr) {
        LogLine("Download_Dispatch : download error fail , ID(%d).\n", item->id);
        const std::string host = PlainHttpHost(item->url);
        if (!host.empty()) {
            LogLine("Download_Dispatch link :(%s).\n", host.c_str());
        }
        lastCurlCode_ = item->result;
        failUrl_.Set(item->url);
    }
    running_ = false;  // last, so that a poller seeing it finds the details in place
}

int DownloaderCurl::CountRunning() const {
    int running = 0;
    for (const auto& [id, item] : items_) {
        running += item.status == E_Status_Runing ? 1 : 0;
    }
    return running;
}

DownloadItem* DownloaderCurl::FindLargestRemaining() {
    DownloadItem* largest = nullptr;
    std::uint32_t largestRemaining = 0;
    for (auto& [id, item] : items_) {
        if (item.status == E_Status_Runing && item.current <= item.end &&
            item.end - item.current > largestRemaining) {
            largest = &item;
            largestRemaining = item.end - item.current;
        }
    }
    return largest;
}

std::optional<int> DownloaderCurl::FirstItemWithTransfer() const {
    for (const auto& [id, item] : items_) {
        if (item.transfer != nullptr) {
            return id;
        }
    }
    return std::nullopt;
}

}  // namespace norvik
