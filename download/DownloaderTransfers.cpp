/*
 * Runs the multi-mirror block download. BeginDownload checks the mirrors, allocates the in-memory
 * image and opens the target file. InitDownload then splits the file into ranges spread over the
 * mirrors, gives each range a transfer thread, and starts the dispatcher. Each libcurl write
 * callback passes through ReceiveBlockData, which writes to the file with pwrite and into the
 * image, and digests blocks as they complete. When a thread ends, CheckFinish either hands on
 * laggard ranges or, once no transfer is left, verifies and finishes; downloadLock_ guards the
 * shared state.
 */
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>

#include "download/BlockAnswer.h"
#include "download/DownloaderCurl.h"
#include "download/HttpTransfer.h"
#include "platform/MonotonicTick.h"
#include "platform/files/FileAccess.h"
#include "system/InstallLog.h"

namespace norvik {
namespace {

// Used when the mirror check gave a count outside 1 to kMaxTransfersPerMirror.
constexpr int kDefaultTransfersPerMirror = 2;
constexpr int kMaxTransfersPerMirror = 10;
// How long the destructor waits for a transfer thread before logging and joining anyway.
constexpr auto kThreadEndWait = std::chrono::milliseconds(30000);

// Bytes of a chunk of `size` that fit the open range current ... end; 0 once it is past.
std::uint32_t TakenLength(const DownloadItem& item, std::size_t size) {
    // end is inclusive. With current 90 and end 99, a chunk of 50 gives 10; with current 101 it
    // gives 0.
    const std::uint64_t limit = std::uint64_t{item.end} + 1;
    if (item.current > limit) {
        return 0;
    }
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(size, limit - item.current));
}

int LoggedThreadNumber(std::thread& thread) {
    // The native handle truncated to 32 bits, used only in log lines.
    return static_cast<int>(static_cast<std::uint32_t>(thread.native_handle()));
}

}  // namespace

// Pairs a range item with the parser of its HTTP answer. The transfer thread's lambda shares
// ownership, so the callbacks' target outlives the handle.
struct DownloaderCurl::BlockTransfer {
    DownloadItem& item;
    BlockAnswer answer;
};

struct BlockTransferCallbacks {
    // Only the body of an answer with the asked bytes is written; any other ends the transfer.
    static std::size_t Write(char* data, std::size_t size, std::size_t count, void* target) {
        auto* transfer = static_cast<DownloaderCurl::BlockTransfer*>(target);
        // Returning 0 makes libcurl abort the transfer with CURLE_WRITE_ERROR.
        if (!transfer->answer.Taken()) {
            return 0;
        }
        return transfer->item.owner->ReceiveBlockData(transfer->item, data, size * count);
    }
    static std::size_t Header(char* line, std::size_t size, std::size_t count, void* target) {
        auto* transfer = static_cast<DownloaderCurl::BlockTransfer*>(target);
        // A header line that BlockAnswer rejects aborts the transfer in the same way.
        return transfer->answer.OnHeaderLine(line, size * count) ? size * count : 0;
    }
    // Stopped or handed-on transfers end here even when no data comes.
    static int Progress(void* target, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        // The target here is the item itself, not the BlockTransfer, as BeginDownloadItem sets
        // progressTarget.
        const auto* item = static_cast<const DownloadItem*>(target);
        const int status = item->status;
        return status == E_Status_StopByDispatch || status == E_Status_Fail || item->owner->stopped_
                   ? 1
                   : 0;
    }
};

DownloaderCurl::~DownloaderCurl() {
    // Stop comes first, so that running transfers abort at their next progress call and the
    // dispatcher wakes; only then are threads joined.
    Stop();
    JoinManifestWorker();
    if (dispatcher_.joinable()) {
        dispatcher_.join();
    }
    // Once the dispatcher has ended and the download is stopped, no transfer starts any more.
    std::vector<TransferThread> threads;
    {
        std::lock_guard<std::mutex> lock(downloadLock_);
        // Swapped out under the lock and joined outside it: a finishing thread takes downloadLock_
        // in RunTransfer and CheckFinish, so joining under the lock would deadlock.
        threads.swap(transferThreads_);
    }
    for (TransferThread& transfer : threads) {
        if (transfer.ended.wait_for(kThreadEndWait) != std::future_status::ready) {
            // Leaving it would let it write into freed memory: wait on, and say so.
            LogLine("Download_Internal : transfer thread(%d) still running after 30 s.\n",
                    LoggedThreadNumber(transfer.thread));
        }
        transfer.thread.join();
    }
}

HRESULT DownloaderCurl::Stop() {
    {
        std::lock_guard<std::mutex> lock(downloadLock_);
        stopped_ = true;
        // running_ is cleared under the same lock writers hold, so any later WriteData returns
        // before touching the closed file.
        running_ = false;
        CloseFile();
        // The progress callback also reads stopped_, so each running transfer aborts at its next
        // progress call.
        ranges_.StopAll();
        total_ = 0;
        downloaded_ = 0;
    }
    // Wakes the dispatcher so it sees running_ cleared.
    dispatchWake_.notify_all();
    return S_OK;
}

HRESULT DownloaderCurl::BeginDownload(const DownloadCfg& manifest) {
    manifest_ = manifest;
    {
        std::lock_guard<std::mutex> lock(downloadLock_);
        // Set before the slow mirror check, under the lock, because GetDownloadInfo may read the
        // counters meanwhile.
        total_ = static_cast<std::uint32_t>(manifest.size);
    }
    // Called without the lock held: CheckDownload takes downloadLock_ itself.
    if (CheckDownload(manifest_) != S_OK) {
        LogLine("Error : BeginDownload (CheckDownload(siItem) != S_OK).\n");
        errorCode_ = DownloadCheckUrlError;
        return E_FAIL;
    }
    {
        std::lock_guard<std::mutex> lock(downloadLock_);
        // A Stop that arrived during the mirror check ends the start here, before any file or
        // thread exists.
        if (stopped_) {
            return E_ABORT;
        }
        // Closes any file and releases any image left from an earlier start before new ones are
        // made.
        CloseFile();
        downloaded_ = 0;
        total_ = static_cast<std::uint32_t>(manifest_.size);
        if (!image_.Allocate(total_)) {
            errorCode_ = DownloadMallocError;
            return E_POINTER;
        }
        outputFile_ = OpenStreamForWriting(manifest_.targetPath, WriteMode::Truncate);
        // errno is saved at once, before LogLine can change it.
        const int openError = errno;
        fileWriteFailed_ = false;
        LogLine("Download_BeginDownload : OpenFile(%d), FileSize(%d), Mutex(%d), File(%s).\n",
                outputFile_ != nullptr ? fileno(outputFile_) : 0, manifest_.size, 1,
                manifest_.targetPath.c_str());
        if (outputFile_ == nullptr) {
            // Transfers into no file would end as a finished download without a file.
            LogLine("Download_BeginDownload : cannot write the target file, error(%d) %s.\n",
                    openError, std::strerror(openError));
            errorCode_ = DownloadExeError;
            CloseFile();
            return E_FAIL;
        }
    }
    return InitDownload();
}

HRESULT DownloaderCurl::InitDownload() {
    std::lock_guard<std::mutex> lock(downloadLock_);
    if (stopped_) {
        return E_ABORT;
    }
    const int mirrors = static_cast<int>(mirrorList_.size());
    if (mirrors < 1) {
        errorCode_ = DownloadUrlCountError;
        return E_INVALIDARG;
    }
    downloaded_ = 0;
    const int perMirror = transfersPerMirror_;
    // With 3 mirrors and a checked count of 12 (above 10), each mirror gets 2 transfers, so the
    // target is 6.
    const int transfersEach = perMirror >= 1 && perMirror <= kMaxTransfersPerMirror
                                  ? perMirror
                                  : kDefaultTransfersPerMirror;
    targetTransferCount_ = mirrors * transfersEach;
    running_ = true;

    std::vector<std::string> mirrorUrls;
    for (const UrlCfg& mirror : mirrorList_) {
        mirrorUrls.push_back(mirror.url);
    }
    // Ranges are assigned to the mirrors in turn, and each starts its thread at once. The lock is
    // still held, so the threads' first writes wait until InitDownload returns.
    for (const int id : ranges_.SplitRoundRobin(total_, mirrorUrls, transfersEach, CurrentTick())) {
        BeginDownloadItem(ranges_.At(id));
    }
    try {
        dispatcher_ = std::thread(&DownloaderCurl::Dispatch, this);
    } catch (const std::system_error&) {
        // Without its supervisor the download would never end on a failed transfer.
        running_ = false;
        errorCode_ = DispatchFailError;
        return E_FAIL;
    }
    LogLine("Download_InitDownload : start download dispatch, thread(%d).\n",
            LoggedThreadNumber(dispatcher_));
    return S_OK;
}

HRESULT DownloaderCurl::BeginDownloadItem(DownloadItem& item) {
    // Every caller shown holds downloadLock_, which guards transferThreads_. Threads that have
    // already ended are reaped before a new one is added.
    JoinEndedTransfers();
    BlockTransferOptions options;
    options.url = item.url;
    options.start = item.start;
    options.end = item.end;
    options.manifestSize = static_cast<std::uint32_t>(manifest_.size);
    auto transfer = std::make_shared<BlockTransfer>(BlockTransfer{
        item, BlockAnswer(AsksForRange(options) ? std::optional<ByteRange>({item.start, item.end})
                                                : std::nullopt)});
    options.write = &BlockTransferCallbacks::Write;
    options.writeTarget = transfer.get();
    options.header = &BlockTransferCallbacks::Header;
    options.headerTarget = transfer.get();
    options.progress = &BlockTransferCallbacks::Progress;
    options.progressTarget = &item;
    options.proxy = proxy_.Get();
    options.share = share_.Handle();
    CURL* handle = CreateBlockTransfer(options);
    item.transfer = handle;
    item.result = 0;
    item.file = outputFile_;
    item.owner = this;
    try {
        std::packaged_task<void()> work(
            [this, transfer, handle] { RunTransfer(*transfer, handle); });
        TransferThread started;
        // The future becomes ready when the work returns, so ended threads can be told apart
        // without blocking.
        started.ended = work.get_future();
        started.thread = std::thread(std::move(work));
        item.threadId = static_cast<std::uint32_t>(started.thread.native_handle());
        transferThreads_.push_back(std::move(started));
    } catch (const std::system_error&) {
        // With no thread to run it, the handle is released here.
        curl_easy_cleanup(handle);
        item.transfer = nullptr;
        item.status = E_Status_Fail;  // the dispatcher hands its range on
        return E_FAIL;
    }
    LogLine("Download_BeginDownloadItem : id(%d) thread(%d).\n", item.id,
            static_cast<int>(item.threadId));
    return S_OK;
}

void DownloaderCurl::JoinEndedTransfers() {
    const auto ended = std::stable_partition(
        transferThreads_.begin(), transferThreads_.end(), [](const TransferThread& transfer) {
            return transfer.ended.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
        });
    // Their work is done: each join only waits for the thread's own exit.
    for (auto thread = ended; thread != transferThreads_.end(); ++thread) {
        thread->thread.join();
    }
    transferThreads_.erase(ended, transferThreads_.end());
}

void DownloaderCurl::RunTransfer(BlockTransfer& transfer, void* handle) {
    DownloadItem& item = transfer.item;
    if (handle == nullptr) {
        LogLine("Download_Internal Error : pItem curl == NULL.\n");
        return;
    }
    item.status = E_Status_Runing;
    int result = curl_easy_perform(static_cast<CURL*>(handle));
    // The handle is released on the thread that performed it; item.transfer is cleared later, in
    // CheckFinish.
    curl_easy_cleanup(static_cast<CURL*>(handle));
    if (transfer.answer.Refused()) {
        LogLine("Download_Internal : ID(%d) answer refused, status(%d).\n", item.id,
                transfer.answer.Status());
    }
    if (result == CURLE_OK && !transfer.answer.Taken()) {
        result = CURLE_WRITE_ERROR;  // nothing of it was written: its range is not done
    }
    {
        std::lock_guard<std::mutex> lock(downloadLock_);
        item.result = result;
        item.finishTick = CurrentTick();
        item.status.Replace(E_Status_Runing, result == CURLE_OK ? E_Status_Succeed : E_Status_Fail);
    }
    // Called outside the lock, because CheckFinish takes downloadLock_ itself.
    CheckFinish(&item);
    if (result == CURLE_OK || item.status == E_Status_StopByDispatch) {
        LogLine("Download_Internal Finish (%d).\n", item.id);
    } else {
        LogLine("Download_Internal ERROR ID(%d), Result(%d).\n", item.id, result);
    }
}

std::size_t DownloaderCurl::ReceiveBlockData(DownloadItem& item, const char* data,
                                             std::size_t size) {
    std::unique_lock<std::mutex> lock(downloadLock_);
    std::uint32_t taken = TakenLength(item, size);
    // Bytes being digested are read without the lock; rewriting them waits (overlaps are rare).
    while (image_.IsBeingDigested(item.current, taken)) {
        // The wait releases downloadLock_. It is signalled after each stored digest, and the
        // length is then taken again.
        digestStored_.wait(lock);
        taken = TakenLength(item, size);
    }
    const std::uint32_t position = item.current;
    const std::size_t written = WriteData(data, taken, position);
    item.current += taken;
    const std::uint32_t now = CurrentTick();
    // Two chunks in the same tick skip the update, which also avoids a division by zero.
    if (now != item.lastDataTick) {
        item.speed =
            static_cast<std::uint32_t>(std::uint64_t{taken} * 1000 / (now - item.lastDataTick));
        item.lastDataTick = now;
    }
    // Runs while the lock is held, so it can release the lock around each MD5 and take it back.
    DigestCompletedBlocks(lock, position, taken);
    // When a chunk runs past the range end, written is below the size libcurl gave, so the
    // transfer stops there. Past end + 1, 0 is returned.
    const bool rangeOpen = item.current <= std::uint64_t{item.end} + 1;
    lock.unlock();
    // Notifications queued under the lock are delivered only after it is released.
    DeliverNotifications();
    return rangeOpen ? written : 0;
}

void DownloaderCurl::DigestCompletedBlocks(std::unique_lock<std::mutex>& lock,
                                           std::uint32_t position, std::uint32_t length) {
    // Loops because one write can complete several blocks.
    while (std::optional<DownloadImage::BlockClaim> claim =
               image_.ClaimCompletedBlock(position, length)) {
        lock.unlock();
        const Md5Digest digest = Md5OfBuffer(claim->bytes.get() + claim->offset, claim->length);
        lock.lock();
        image_.StoreDigest(*claim, digest);
        // Wakes writers waiting in ReceiveBlockData for these bytes.
        digestStored_.notify_all();
    }
}

std::size_t DownloaderCurl::WriteData(const char* data, std::uint32_t n, std::uint32_t position) {
    // After Stop or finish, bytes are dropped and 0 is returned, which ends the transfer.
    if (!running_) {
        return 0;
    }
    // Never past the end of the file, whatever a range says.
    n = position < total_ ? std::min(n, total_ - position) : 0;
    std::size_t written = 0;
    if (outputFile_ != nullptr) {
        const int descriptor = fileno(outputFile_);
        while (written < n) {
            // pwrite with an explicit offset lets threads write different ranges through one
            // descriptor without a shared file position.
            const ssize_t result = pwrite(descriptor, data + written, n - written,
                                          static_cast<off_t>(position) + written);
            if (result <= 0) {
                if (result < 0 && errno == EINTR) {
                    continue;
                }
                // A failed write is remembered; FinishDownload then reports failure even if the
                // image verifies.
                fileWriteFailed_ = true;
                break;
            }
            written += static_cast<std::size_t>(result);
        }
    }
    // The image receives all n bytes even if the file write failed, so verification still runs on
    // the image.
    image_.Write(position, data, n);
    downloaded_ =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{downloaded_} + n, total_));
    Notify(NotifyProgress, static_cast<int>(downloaded_), static_cast<int>(total_));
    return written;
}

void DownloaderCurl::CheckFinish(DownloadItem* item) {
    LogLine("Download_CheckFinish.\n");
    {
        std::lock_guard<std::mutex> lock(downloadLock_);
        if (item != nullptr) {
            // Cleared here, with the check, so that "no transfer left" always means checked.
            item->transfer = nullptr;
            Notify(NotifyItemEnded, item->id, item->status);
        }
        // Some item still has a transfer, so the download goes on.
        if (const std::optional<int> waiting = ranges_.FirstWithTransfer()) {
            LogLine("Download_CheckFinish : continue. now wait (%d).\n", *waiting);
            if (running_) {
                HandOnLaggards();
            }
        } else if (image_.Exists() && running_) {
            if (CheckHash()) {
                FinishDownload();
            } else if (digestMismatch_) {
                // The dispatcher's end check reports the failure.
                errorCode_ = CheckHashError;
                running_ = false;
                dispatchWake_.notify_all();
            }
        }
    }
    DeliverNotifications();
}

void DownloaderCurl::FinishDownload() {
    LogLine("Download_CheckFinish : Finish download.\n");
    const bool fileComplete = !fileWriteFailed_;
    // The file is closed and the image released before notifying, so buffered data is flushed
    // before the callback hears of the end.
    CloseFile();
    if (!fileComplete) {
        // The image is right but the file on disk is not: never report that as finished.
        LogLine("Download_CheckFinish : the target file could not be written whole.\n");
        errorCode_ = DownloadExeError;
        state_ = DownloadFailed;
        running_ = false;
        Notify(NotifyFailed, static_cast<int>(downloaded_), static_cast<int>(total_));
    } else {
        state_ = DownloadFinished;
        running_ = false;
        Notify(NotifyFinished, static_cast<int>(downloaded_), static_cast<int>(total_));
    }
    // Wakes the dispatcher so it sees running_ cleared.
    dispatchWake_.notify_all();
}

void DownloaderCurl::CloseFile() {
    LogLine("Download_CloseFile.\n");
    if (outputFile_ != nullptr) {
        LogLine("CloseFile %d.\n", std::fclose(outputFile_));
        outputFile_ = nullptr;
    }
    // The image is released on every close, even when no file was open.
    image_.Release();
}

}  // namespace norvik
