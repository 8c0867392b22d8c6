/*
 * Runs a thread that holds the download lock except while it waits or pauses. Every 2 s it joins
 * ended transfers and walks the range table, turning each item's status into a hand-on of a failed
 * or stalled transfer or a split, and starts the new item through TransferLoop. A pass ends the
 * download when a failed item has no mirror left or FirstWithTransfer finds nothing. Once running
 * is cleared, by a pass or from elsewhere, Run makes one whole-download hash check, queues any
 * failure under the lock, and delivers notifications after releasing it.
 */
#include "download/Dispatcher.h"

#include <chrono>
#include <system_error>

#include "download/DownloadRun.h"
#include "download/TransferLoop.h"
#include "system/InstallLog.h"

namespace norvik {
namespace {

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

bool Dispatcher::Start(int& threadNumber) {
    try {
        thread_ = std::thread(&Dispatcher::Run, this);
    } catch (const std::system_error&) {
        return false;
    }
    // The native handle is cut to its low 32 bits for the log number.
    threadNumber = static_cast<int>(static_cast<std::uint32_t>(thread_.native_handle()));
    return true;
}

void Dispatcher::Join() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

void Dispatcher::Run() {
    LogLine("Download_Dispatch Begining.\n");
    // Everything in run_ that Run and Pass touch is read and changed under this lock.
    std::unique_lock<std::mutex> lock(run_.lock);
    bool failed = false;
    while (run_.running) {
        // With the predicate, wait_for returns true as soon as running is cleared and the
        // condition is signalled, so the loop ends without waiting out the 2 s.
        if (run_.runningEnded.wait_for(lock, kPassInterval, [this] { return !run_.running; })) {
            break;
        }
        if (!Pass(lock)) {
            failed = true;
            break;
        }
    }
    // Skipped when the results already say finished or no image exists. A zero from CheckHash
    // counts as a failed check.
    if (run_.results.state != DownloadFinished && run_.target.Image().Exists()) {
        const bool passed = transfers_.CheckHash() != 0;
        if (!passed) {
            LogLine("Download_Dispatch : CheckHash download failed.\n");
        }
        // A download the loop gave up on has failed even when the listed digests match.
        if (!passed || failed) {
            run_.results.state = DownloadFailed;
            run_.running = false;
            run_.notifier.Queue(NotifyFailed, static_cast<int>(run_.downloaded),
                                static_cast<int>(run_.total));
        }
    }
    lock.unlock();
    // Delivered after unlocking, so notifications go out without the download lock held.
    run_.notifier.Deliver();
    LogLine("Download_Dispatch Endding.\n");
}

bool Dispatcher::Pass(std::unique_lock<std::mutex>& lock) {
    transfers_.JoinEndedTransfers();
    RangeTable& ranges = run_.ranges;
    // Items that splits or hand-ons add during this pass are left for the next one.
    const int itemsNow = ranges.Size();
    // The loop also stops as soon as any step clears running.
    for (int id = 0; id < itemsNow && run_.running; ++id) {
        switch (ranges.At(id).status) {
            case E_Status_Fail: {
                // NoMirror fails the download with this item's details. Every other kind goes to
                // StartHandOn, which acts only on Started.
                const HandOnResult handOn = ranges.HandOnFailed(id, run_.CurrentProgress());
                if (handOn.kind == HandOnResult::NoMirror) {
                    FailDispatch(&ranges.At(id));
                    return false;
                }
                StartHandOn(lock, handOn);
                break;
            }
            case E_Status_Runing:
                // Every running item is offered to HandOnStalled. Nothing happens unless it
                // returns Started.
                StartHandOn(lock, ranges.HandOnStalled(id, run_.CurrentProgress()));
                break;
            case E_Status_Succeed: {
                const HandOnResult split = ranges.SplitForFreedCapacity(id, run_.CurrentProgress());
                // A split starts its item at once, without the pause a hand-on takes.
                if (split.kind == HandOnResult::Started) {
                    run_.mirrors.NoteCdnUse(split.cdn);
                    transfers_.BeginDownloadItem(ranges.At(split.item));
                }
                break;
            }
            default:
                break;
        }
    }
    if (run_.running) {
        transfers_.HandOnLaggards();
    }
    if (run_.running && !ranges.FirstWithTransfer()) {
        // The last check found bad blocks but no mirror to repair them from: nothing would
        // ever run again.
        LogLine("Download_Dispatch : no transfer left to repair the bad blocks.\n");
        FailDispatch(nullptr);
        return false;
    }
    return true;
}

void Dispatcher::StartHandOn(std::unique_lock<std::mutex>& lock, const HandOnResult& handOn) {
    if (handOn.kind != HandOnResult::Started) {
        return;
    }
    run_.mirrors.NoteCdnUse(handOn.cdn);
    // The lock is let go during the pause, as during the pass interval.
    lock.unlock();
    // While the lock is released, others holding it may change run_, so SettleHandOn works on the
    // table as it is after relocking.
    std::this_thread::sleep_for(kHandOnPause);
    lock.lock();
    run_.ranges.SettleHandOn(handOn);
    transfers_.BeginDownloadItem(run_.ranges.At(handOn.item));
}

void Dispatcher::FailDispatch(const DownloadItem* item) {
    DownloadResults& results = run_.results;
    // The error code depends only on repairMode. The URL and curl result are filled in only when
    // an item is given.
    results.errorCode = run_.repairMode ? RepairFailError : DispatchFailError;
    if (item != nullptr) {
        LogLine("Download_Dispatch : download error fail , ID(%d).\n", item->id);
        const std::string host = PlainHttpHost(item->url);
        if (!host.empty()) {
            LogLine("Download_Dispatch link :(%s).\n", host.c_str());
        }
        results.lastCurlCode = item->result;
        results.failUrl.Set(item->url);
    }
    run_.running = false;  // last, so that a poller seeing it finds the details in place
}

}  // namespace norvik
