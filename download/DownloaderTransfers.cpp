#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>

#include "download/DownloaderCurl.h"
#include "download/HttpTransfer.h"
#include "platform/CheckedFiles.h"
#include "platform/FileAccess.h"
#include "platform/MonotonicTick.h"
#include "system/InstallLog.h"

namespace norvik {
namespace {

constexpr int kDefaultTransfersPerMirror = 2;
constexpr int kMaxTransfersPerMirror = 10;
constexpr auto kThreadEndWait = std::chrono::milliseconds(30000);

// Bytes of a chunk of `size` that fit the open range current ... end; 0 once it is past.
std::uint32_t TakenLength(const DownloadItem& item, std::size_t size) {
    const std::uint64_t limit = std::uint64_t{item.end} + 1;
    if (item.current > limit) {
        return 0;
    }
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(size, limit - item.current));
}

int LoggedThreadNumber(std::thread& thread) {
    return static_cast<int>(static_cast<std::uint32_t>(thread.native_handle()));
}

}  // namespace

struct BlockTransferCallbacks {
    static std::size_t Write(char* data, std::size_t size, std::size_t count, void* target) {
        auto* item = static_cast<DownloadItem*>(target);
        return item->owner->ReceiveBlockData(*item, data, size * count);
    }
    // Stopped or handed-on transfers end here even when no data comes.
    static int Progress(void* target, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        const auto* item = static_cast<const DownloadItem*>(target);
        const int status = item->status;
        return status == E_Status_StopByDispatch || status == E_Status_Fail || item->owner->stopped_
                   ? 1
                   : 0;
    }
};

DownloaderCurl::~DownloaderCurl() {
    Stop();
    JoinManifestWorker();
    if (dispatcher_.joinable()) {
        dispatcher_.join();
    }
    // Once the dispatcher has ended and the download is stopped, no transfer starts any more.
    std::vector<TransferThread> threads;
    {
        std::lock_guard<std::mutex> lock(downloadLock_);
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
        running_ = false;
        CloseFile();
        for (auto& [id, item] : items_) {
            item.status = E_Status_StopByDispatch;
        }
        total_ = 0;
        downloaded_ = 0;
    }
    dispatchWake_.notify_all();
    return S_OK;
}

HRESULT DownloaderCurl::BeginDownload(const DownloadCfg& manifest) {
    manifest_ = manifest;
    {
        std::lock_guard<std::mutex> lock(downloadLock_);
        total_ = static_cast<std::uint32_t>(manifest.size);
    }
    if (CheckDownload(manifest_) != S_OK) {
        LogLine("Error : BeginDownload (CheckDownload(siItem) != S_OK).\n");
        errorCode_ = DownloadCheckUrlError;
        return E_FAIL;
    }
    {
        std::lock_guard<std::mutex> lock(downloadLock_);
        if (stopped_) {
            return E_ABORT;
        }
        CloseFile();
        downloaded_ = 0;
        total_ = static_cast<std::uint32_t>(manifest_.size);
        if (!image_.Allocate(total_)) {
            errorCode_ = DownloadMallocError;
            return E_POINTER;
        }
        outputFile_ = OpenStreamForWriting(manifest_.targetPath, WriteMode::TruncateOwned);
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
    const int transfersEach = perMirror >= 1 && perMirror <= kMaxTransfersPerMirror
                                  ? perMirror
                                  : kDefaultTransfersPerMirror;
    const int transfers = mirrors * transfersEach;
    targetTransferCount_ = transfers;
    items_.clear();
    running_ = true;

    const std::uint32_t chunk = total_ / static_cast<std::uint32_t>(transfers);
    const std::uint32_t now = CurrentTick();
    for (int i = 0; i < transfers; ++i) {
        DownloadItem item;
        item.id = i;
        item.url = mirrorList_[i % mirrors].url;
        item.start = item.current = static_cast<std::uint32_t>(i) * chunk;
        item.end = i == transfers - 1 ? total_ - 1 : item.start + chunk - 1;
        item.lastDataTick = item.startTick = now;
        BeginDownloadItem(InsertItem(item));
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

DownloadItem& DownloaderCurl::InsertItem(DownloadItem item) {
    item.id = static_cast<int>(items_.size());
    item.transfer = nullptr;
    return items_[item.id] = item;
}

HRESULT DownloaderCurl::BeginDownloadItem(DownloadItem& item) {
    BlockTransferOptions options;
    options.url = item.url;
    options.start = static_cast<std::int32_t>(item.start);
    options.end = static_cast<std::int32_t>(item.end);
    options.manifestSize = manifest_.size;
    options.write = &BlockTransferCallbacks::Write;
    options.writeTarget = &item;
    options.progress = &BlockTransferCallbacks::Progress;
    options.progressTarget = &item;
    options.proxy = proxy_.Get();
    options.share = share_.Handle();
    CURL* transfer = CreateBlockTransfer(options);
    item.transfer = transfer;
    item.result = 0;
    item.file = outputFile_;
    item.owner = this;
    try {
        std::packaged_task<void()> work([this, &item, transfer] { RunTransfer(item, transfer); });
        TransferThread started;
        started.ended = work.get_future();
        started.thread = std::thread(std::move(work));
        item.threadId = static_cast<std::uint32_t>(started.thread.native_handle());
        transferThreads_.push_back(std::move(started));
    } catch (const std::system_error&) {
        curl_easy_cleanup(transfer);
        item.transfer = nullptr;
        item.status = E_Status_Fail;  // the dispatcher hands its range on
        return E_FAIL;
    }
    LogLine("Download_BeginDownloadItem : id(%d) thread(%d).\n", item.id,
            static_cast<int>(item.threadId));
    return S_OK;
}

void DownloaderCurl::RunTransfer(DownloadItem& item, void* transfer) {
    if (transfer == nullptr) {
        LogLine("Download_Internal Error : pItem curl == NULL.\n");
        return;
    }
    item.status = E_Status_Runing;
    const int result = curl_easy_perform(static_cast<CURL*>(transfer));
    curl_easy_cleanup(static_cast<CURL*>(transfer));
    {
        std::lock_guard<std::mutex> lock(downloadLock_);
        item.result = result;
        item.finishTick = CurrentTick();
        item.status.Replace(E_Status_Runing, result == CURLE_OK ? E_Status_Succeed : E_Status_Fail);
    }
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
        digestStored_.wait(lock);
        taken = TakenLength(item, size);
    }
    const std::uint32_t position = item.current;
    const std::size_t written = WriteData(data, taken, position);
    item.current += taken;
    const std::uint32_t now = CurrentTick();
    if (now != item.lastDataTick) {
        item.speed =
            static_cast<std::uint32_t>(std::uint64_t{taken} * 1000 / (now - item.lastDataTick));
        item.lastDataTick = now;
    }
    DigestCompletedBlocks(lock, position, taken);
    return item.current <= std::uint64_t{item.end} + 1 ? written : 0;
}

void DownloaderCurl::DigestCompletedBlocks(std::unique_lock<std::mutex>& lock,
                                           std::uint32_t position, std::uint32_t length) {
    while (std::optional<DownloadImage::BlockClaim> claim =
               image_.ClaimCompletedBlock(position, length)) {
        lock.unlock();
        const Md5Digest digest = Md5OfBuffer(claim->bytes.get() + claim->offset, claim->length);
        lock.lock();
        image_.StoreDigest(*claim, digest);
        digestStored_.notify_all();
    }
}

std::size_t DownloaderCurl::WriteData(const char* data, std::uint32_t n, std::uint32_t position) {
    if (!running_) {
        return 0;
    }
    // Never past the end of the file, whatever a range says.
    n = position < total_ ? std::min(n, total_ - position) : 0;
    std::size_t written = 0;
    if (outputFile_ != nullptr) {
        const int descriptor = fileno(outputFile_);
        while (written < n) {
            const ssize_t result = pwrite(descriptor, data + written, n - written,
                                          static_cast<off_t>(position) + written);
            if (result <= 0) {
                if (result < 0 && errno == EINTR) {
                    continue;
                }
                fileWriteFailed_ = true;
                break;
            }
            written += static_cast<std::size_t>(result);
        }
    }
    image_.Write(position, data, n);
    downloaded_ =
        static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{downloaded_} + n, total_));
    Notify(NotifyProgress, static_cast<int>(downloaded_), static_cast<int>(total_));
    return written;
}

void DownloaderCurl::CheckFinish(DownloadItem* item) {
    LogLine("Download_CheckFinish.\n");
    std::lock_guard<std::mutex> lock(downloadLock_);
    if (item != nullptr) {
        // Cleared here, with the check, so that "no transfer left" always means checked.
        item->transfer = nullptr;
        Notify(NotifyItemEnded, item->id, item->status);
    }
    if (const std::optional<int> waiting = FirstItemWithTransfer()) {
        LogLine("Download_CheckFinish : continue. now wait (%d).\n", *waiting);
        return;
    }
    if (!image_.Exists() || !running_) {
        return;
    }
    if (!CheckHash()) {
        return;
    }
    LogLine("Download_CheckFinish : Finish download.\n");
    const bool fileComplete = !fileWriteFailed_;
    if (fileComplete && outputFile_ != nullptr) {
        RememberCheckedFile(fileno(outputFile_));  // the unpack reads exactly these bytes
    }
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
    dispatchWake_.notify_all();
}

void DownloaderCurl::CloseFile() {
    LogLine("Download_CloseFile.\n");
    if (outputFile_ != nullptr) {
        LogLine("CloseFile %d.\n", std::fclose(outputFile_));
        outputFile_ = nullptr;
    }
    image_.Release();
}

}  // namespace norvik
