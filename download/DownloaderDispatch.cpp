/*
 * Runs the dispatcher: a loop that, every two seconds while the download runs, walks the item
 * table and restarts work where transfers failed, stalled or left capacity free. The range table
 * decides which ranges to hand on or split; this code starts the resulting items, notes CDN use
 * and ends the download when no mirror is left. The download lock is held throughout, except while
 * waiting between passes and during the short pause before a hand-on. When the loop ends with the
 * download unfinished, the digest check runs, and a failed check or an abandoned loop is reported
 * as a failure.
 */
#include <chrono>
#include <thread>

#include "download/DownloaderCurl.h"
#include "platform/MonotonicTick.h"
#include "system/InstallLog.h"

namespace norvik {
namespace {

// Clearing running_ ends the wait early only when dispatchWake_ is notified; otherwise the loop
// sees it at the next interval.
constexpr auto kPassInterval = std::chrono::milliseconds(2000);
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

}  // namespace

void DownloaderCurl::Dispatch() {
    LogLine("Download_Dispatch Begining.\n");
    std::unique_lock<std::mutex> lock(downloadLock_);
    bool failed = false;
    while (running_) {
        // The predicate form returns true when running_ was cleared and false after a full
        // interval with it still set.
        if (dispatchWake_.wait_for(lock, kPassInterval, [this] { return !running_; })) {
            break;
        }
        if (!DispatchPass(lock)) {
            failed = true;
            break;
        }
    }
    // Skipped when the download already finished or no image is mapped.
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
    // Delivered after unlocking, since delivery takes the lock itself.
    DeliverNotifications();
    LogLine("Download_Dispatch Endding.\n");
}

bool DownloaderCurl::DispatchPass(std::unique_lock<std::mutex>& lock) {
    JoinEndedTransfers();
    // Taken once: items started during this pass get ids at or past itemsNow and are first looked
    // at in the next pass.
    const int itemsNow = ranges_.Size();
    // running_ is checked again for each item because a hand-on lets go of the lock and Stop may
    // clear it meanwhile.
    for (int id = 0; id < itemsNow && running_; ++id) {
        switch (ranges_.At(id).status) {
            case E_Status_Fail: {
                // A failed item with no mirror to take its remainder ends the whole dispatch.
                const HandOnResult handOn = ranges_.HandOnFailed(id, CurrentProgress());
                if (handOn.kind == HandOnResult::NoMirror) {
                    FailDispatch(&ranges_.At(id));
                    return false;
                }
                StartHandOn(lock, handOn);
                break;
            }
            case E_Status_Runing:
                // A running item is handed on only when the range table judges it stalled;
                // otherwise StartHandOn does nothing.
                StartHandOn(lock, ranges_.HandOnStalled(id, CurrentProgress()));
                break;
            case E_Status_Succeed: {
                // A finished item frees a transfer slot, which the table may fill by splitting a
                // range that is still unfinished.
                const HandOnResult split = ranges_.SplitForFreedCapacity(id, CurrentProgress());
                if (split.kind == HandOnResult::Started) {
                    NoteCdnUse(split.cdn);
                    BeginDownloadItem(ranges_.At(split.item));
                }
                break;
            }
            default:
                break;
        }
    }
    if (running_) {
        HandOnLaggards();
    }
    if (running_ && !ranges_.FirstWithTransfer()) {
        // The last check found bad blocks but no mirror to repair them from: nothing would
        // ever run again.
        LogLine("Download_Dispatch : no transfer left to repair the bad blocks.\n");
        FailDispatch(nullptr);
        return false;
    }
    return true;
}

DispatchProgress DownloaderCurl::CurrentProgress() const {
    DispatchProgress progress;
    progress.total = total_;
    progress.downloaded = downloaded_;
    progress.targetTransfers = targetTransferCount_;
    progress.cdnFallback = cdnFallback_.valid ? cdnFallback_.url : std::string();
    progress.now = CurrentTick();
    return progress;
}

// Any kind but Started does nothing, so callers can pass every result through.
void DownloaderCurl::StartHandOn(std::unique_lock<std::mutex>& lock, const HandOnResult& handOn) {
    if (handOn.kind != HandOnResult::Started) {
        return;
    }
    NoteCdnUse(handOn.cdn);
    // The lock is let go during the pause, as during the pass interval.
    lock.unlock();
    std::this_thread::sleep_for(kHandOnPause);
    lock.lock();
    // Settled only after relocking, since other threads may have changed the table during the
    // pause.
    ranges_.SettleHandOn(handOn);
    BeginDownloadItem(ranges_.At(handOn.item));
}

void DownloaderCurl::HandOnLaggards() {
    for (const HandOnResult& handOn : ranges_.HandOnLaggards(CurrentProgress())) {
        DownloadItem& rest = ranges_.At(handOn.item);
        LogLine("Download_Dispatch : end phase, start(%d), end(%d) to ID(%d) (%s).\n",
                static_cast<int>(rest.start), static_cast<int>(rest.end), rest.id,
                rest.url.c_str());
        NoteCdnUse(handOn.cdn);
        BeginDownloadItem(rest);
    }
}

void DownloaderCurl::FailDispatch(const DownloadItem* item) {
    // The code depends on whether a digest check had asked for a repair.
    errorCode_ = repairMode_ ? RepairFailError : DispatchFailError;
    if (item != nullptr) {
        LogLine("Download_Dispatch : download error fail , ID(%d).\n", item->id);
        const std::string host = PlainHttpHost(item->url);
        if (!host.empty()) {
            LogLine("Download_Dispatch link :(%s).\n", host.c_str());
        }
        // The curl code and the failing URL are recorded only when a failing item is known.
        lastCurlCode_ = item->result;
        failUrl_.Set(item->url);
    }
    running_ = false;  // last, so that a poller seeing it finds the details in place
}

}  // namespace norvik
