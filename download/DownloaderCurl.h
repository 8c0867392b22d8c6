#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "download/DownloadImage.h"
#include "download/IDownloader.h"
#include "download/IPinger.h"
#include "download/IXMLParse.h"
#include "download/MirrorProbes.h"
#include "download/RangeTable.h"
#include "download/TransferShare.h"
#include "platform/SharedText.h"

namespace norvik {

// The libcurl downloader: the manifest, the mirror check, one ranged transfer per item on a thread
// of its own into the target file and a memory image, the dispatch loop that hands on failed,
// stalled and left-over ranges, and the digest check that repairs bad blocks.
class DownloaderCurl : public IDownloader {
  public:
    // The manifest fetched by DownloadConfig: where its bytes go and who owns it.
    struct ManifestTransfer {
        DownloaderCurl* owner = nullptr;
        std::FILE* file = nullptr;
        int id = 0;
        std::int64_t end = -1;  // the length the mirror reported
    };

    DownloaderCurl() = default;
    // Stops the download, then waits for the dispatcher and up to 30 s for each transfer thread.
    ~DownloaderCurl() override;
    DownloaderCurl(const DownloaderCurl&) = delete;
    DownloaderCurl& operator=(const DownloaderCurl&) = delete;

    HRESULT LoadConfigFromMemory(const char* data, std::size_t length,
                                 const std::string& targetPath) override;
    HRESULT DownloadConfig(const std::string& manifestUrl, const std::string& targetPath) override;
    HRESULT LoadConfigFile(const std::wstring& path, const std::string& targetPath) override;
    // Copies the manifest, checks its mirrors (DownloadCheckUrlError, E_FAIL when none is
    // usable), makes the memory image (DownloadMallocError, E_POINTER), opens the target file
    // (DownloadExeError, E_FAIL when it cannot be written) and starts the transfers.
    HRESULT BeginDownload(const DownloadCfg& manifest) override;
    // Running cleared, file closed, image freed, every item told to stop; no notification, and
    // the state is kept. A download that had not started its transfers never starts them.
    HRESULT Stop() override;
    bool IsDownloading() const override { return running_; }
    // Call before starting the download; see IDownloader for how the callback is called.
    HRESULT SetCallback(const DownloadCallback& callback) override;
    HRESULT GetDownloadInfo(DownloadInfoSnapshot& info) override;
    DownloadState GetState() const override { return state_; }
    void SetProxy(const std::string& proxy) override { proxy_.Set(proxy); }
    bool IsUsingAma() const override { return usingCdn_; }
    DownloadErrorCode GetErrorCode() const override { return errorCode_; }
    std::string GetErrorString() const override { return DownloadErrorName(errorCode_); }
    std::string GetFailUrl() const override { return failUrl_.Get(); }
    std::string GetRepairUrl() const override { return repairUrl_.Get(); }
    int GetLastCurlCode() const override { return lastCurlCode_; }
    std::vector<UrlCfg> GetCheckedUrls() const override;
    std::vector<UrlCfg> GetUsedUrls() const override;

    // Closes the fetched manifest file and loads it with LoadConfigFile (E_POINTER without a
    // file, E_FAIL when the file is missing).
    HRESULT OnConfigDownloaded(ManifestTransfer& transfer);
    // Parses the NUL-terminated manifest text and loads it for the stored target path; every
    // failure ends the download (DownloadFailed, NotifyFailed 0, 0).
    HRESULT ParseConfig(const char* data, std::size_t length);
    // Validates the manifest into a DownloadCfg for targetPath, then begins the download, or
    // finishes at once (NoNeedDownload) when the target file already has the whole-file digest.
    HRESULT LoadConfig(const std::shared_ptr<IXMLParse>& parser, const std::string& targetPath);
    // Probes the manifest's mirrors (ping, length, capacity), updating its entries, and keeps
    // the mirror list, the checked list and the CDN fallback. S_OK when a mirror is usable.
    HRESULT CheckDownload(DownloadCfg& manifest);

    // Splits the file round-robin over the mirror list (transfers per mirror, 2 by default),
    // starts one transfer per range and the dispatch thread. E_INVALIDARG without mirrors.
    HRESULT InitDownload();

    // Pings through this pinger instead of opening an ICMP socket per check.
    void SetPinger(std::shared_ptr<IPinger> pinger) { pinger_ = std::move(pinger); }

  protected:
    // Waits for the manifest worker; a derived class calls it before its own members go.
    void JoinManifestWorker();

  private:
    // A transfer thread and the sign that its work has ended.
    struct TransferThread {
        std::thread thread;
        std::future<void> ended;
    };
    struct Notification {
        int kind;
        int a;
        int b;
    };

    // Starts the item's ranged transfer on a thread of its own. Call with the download lock held.
    HRESULT BeginDownloadItem(DownloadItem& item);
    // 1 when the image has the whole-file digest, or every listed block its digest and the
    // listed blocks cover the file; otherwise starts a repair of every listed block that differs
    // (noting the mirror that served it bad) and returns 0. Call with the lock held.
    int CheckHash();
    // When no listed block differs: whether the block digests cover the whole image or the
    // whole-file digest matches; otherwise notes a mismatch nothing can repair. Call with the
    // lock held.
    bool PassesWithoutBadBlocks();
    // Fetches bytes first ... last again from the fastest mirror that has not served them bad,
    // away from that of the item covering them (else the CDN fallback, setting the using-CDN
    // flag); E_INVALIDARG when there is none. Call with the lock held.
    HRESULT RepairData(std::uint32_t first, std::uint32_t last);

    // A block transfer's item and the judgement of its answer, which its callbacks share.
    struct BlockTransfer;
    void RunTransfer(BlockTransfer& transfer, void* handle);
    // Joins the transfer threads whose work has ended. Call with the download lock held.
    void JoinEndedTransfers();
    // Bytes of a received chunk that the item takes, and writes them. Takes the lock.
    std::size_t ReceiveBlockData(DownloadItem& item, const char* data, std::size_t size);
    // Digests the blocks a write completed, without the lock. Call with the lock held.
    void DigestCompletedBlocks(std::unique_lock<std::mutex>& lock, std::uint32_t position,
                               std::uint32_t length);
    // Writes n bytes at position into the file and the image; the bytes written to the file
    // (0 when the download is not running). Call with the lock held.
    std::size_t WriteData(const char* data, std::uint32_t n, std::uint32_t position);
    // Ends an item's transfer: checks, once no transfer is left, whether the download is
    // complete and verified.
    void CheckFinish(DownloadItem* item);
    // Ends a verified download: the file closed, DownloadFinished and NotifyFinished, or
    // DownloadExeError when the file could not be written whole. Call with the lock held.
    void FinishDownload();
    // Closes the target file and frees the image. Call with the lock held.
    void CloseFile();
    // The dispatch thread: passes every 2 s while the download runs, then the end check that
    // reports a failed download once.
    void Dispatch();
    // One pass over the items present now; false when it ended the download. Call with the
    // lock held (it is released during the 20 ms pauses).
    bool DispatchPass(std::unique_lock<std::mutex>& lock);
    // The counters and the CDN fallback the dispatch rules work from. Call with the lock held.
    DispatchProgress CurrentProgress() const;
    // Starts the item a hand-on rule made, settling the old one after a 20 ms pause.
    void StartHandOn(std::unique_lock<std::mutex>& lock, const HandOnResult& handOn);
    // Sets the using-CDN flag when a range went to a CDN mirror.
    void NoteCdnUse(bool cdn);
    // Starts the end phase's hand-ons, if it is time for them. Call with the lock held.
    void HandOnLaggards();
    // Running cleared with DispatchFailError, or RepairFailError after a repair.
    void FailDispatch(const DownloadItem* item);
    // libcurl's write, header and progress callbacks of a block transfer.
    friend struct BlockTransferCallbacks;
    void RunManifestWorker(const char* data, std::size_t length);
    void RunManifestFetch();
    bool OpenManifestFile();
    // Running cleared, DownloadFailed, NotifyFailed (0, 0); only running cleared after Stop.
    void EndWithFailure();
    // Queues a notification for delivery once the lock is let go. Call with the lock held.
    void Notify(int kind, int a, int b);
    // Calls the callback for every queued notification, in order, one at a time and with no
    // lock held; while another thread is delivering, that thread delivers these too. Call
    // without the lock.
    void DeliverNotifications();
    // The probes of the mirror check (CheckPing, GetDownloadFileLenth, GetNetworkNotFull), with
    // the current proxy.
    MirrorProbes Probes();
    static std::size_t WriteManifestBytes(char* data, std::size_t size, std::size_t count,
                                          void* target);

    DownloadCallback callback_;
    RangeTable ranges_;
    DownloadCfg manifest_;
    std::atomic<int> transfersPerMirror_{0};
    std::vector<UrlCfg> mirrorList_;
    SharedText proxy_;
    std::uint32_t total_ = 0;
    std::uint32_t downloaded_ = 0;
    int targetTransferCount_ = 0;
    std::atomic<bool> running_{false};
    std::atomic<DownloadState> state_{DownloadIdle};
    ManifestTransfer manifestTransfer_;
    std::string manifestUrl_;
    std::string manifestFilePath_;
    std::string targetPath_;
    UrlCfg cdnFallback_;
    std::atomic<bool> usingCdn_{false};
    std::atomic<DownloadErrorCode> errorCode_{NoError};
    SharedText failUrl_;
    SharedText repairUrl_;
    std::atomic<int> lastCurlCode_{0};
    std::vector<UrlCfg> checkedMirrors_;
    bool repairMode_ = false;
    // A digest check failed in bytes no block digest covers.
    bool digestMismatch_ = false;
    std::FILE* outputFile_ = nullptr;
    bool fileWriteFailed_ = false;
    DownloadImage image_;
    std::atomic<bool> stopped_{false};
    std::vector<Notification> pendingNotifications_;
    bool delivering_ = false;

    // Declared before the threads: it outlives every transfer.
    TransferShare share_;
    // Guards the file, the image, the counters, the item table, the mirror lists and the
    // queued notifications.
    mutable std::mutex downloadLock_;
    // Wakes the dispatcher when the download stops, and writers waiting for a block digest.
    std::condition_variable dispatchWake_;
    std::condition_variable digestStored_;
    std::shared_ptr<IPinger> pinger_;
    std::thread manifestWorker_;
    std::thread dispatcher_;
    std::vector<TransferThread> transferThreads_;
};

}  // namespace norvik
