/*
 * Brings the manifest into the downloader by one of three roads and ends the download when the
 * worker threads cannot load it. Text in memory is parsed on a worker thread, a file is read on
 * the caller's thread, and a manifest URL, HTTPS only, is fetched on a worker thread into a file
 * beside the target and then read like a file. All three end in LoadConfig, which validates the
 * manifest and then finishes at once or begins the download. A second manifest is refused while
 * the first worker's thread has not been joined, and running is set before that thread starts.
 * Notifications are queued under the download lock and delivered after it is let go.
 */
#include "download/DownloaderCurl.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <system_error>

#include "download/ExistingTarget.h"
#include "download/HttpTransfer.h"
#include "download/ManifestReader.h"
#include "download/XMLParse.h"
#include "net/EasyHandle.h"
#include "platform/TextCodec.h"
#include "platform/files/FileAccess.h"
#include "platform/files/FileChecks.h"
#include "system/InstallLog.h"

namespace norvik {
namespace {

constexpr int kManifestFetchAttempts = 3;
// A longer manifest URL is refused before any file is opened or any state is changed.
constexpr std::size_t kMaxManifestUrlChars = 519;
// Appended to the target path to name the local copy of the manifest, e.g. setup.exe becomes
// setup.exe.cfg.
constexpr char kManifestSuffix[] = ".cfg";

// The kernel thread id, used only in log lines.
std::uint32_t CurrentThreadNumber() {
    return static_cast<std::uint32_t>(syscall(SYS_gettid));
}

// The limit is compared with the length after conversion to wide text, so it counts wide
// characters.
bool FitsTargetPath(const std::string& path) {
    return ToWide(path).size() <= kMaxTargetPathChars;
}

}  // namespace

// A construction failure comes back as false with the pointer reset, instead of an exception
// leaving the call.
bool CreateDownloader(std::unique_ptr<IDownloader>& downloader) {
    try {
        downloader = std::make_unique<DownloaderCurl>();
        return true;
    } catch (const std::exception&) {
        downloader.reset();
        return false;
    }
}

// Once joined the thread is no longer joinable, so a second call does nothing.
void DownloaderCurl::JoinManifestWorker() {
    if (manifestWorker_.joinable()) {
        manifestWorker_.join();
    }
}

// An empty callback is refused and the one stored before stays in place.
HRESULT DownloaderCurl::SetCallback(const DownloadCallback& callback) {
    if (!callback) {
        return E_POINTER;
    }
    callback_ = callback;
    return S_OK;
}

// Everything is copied under one lock, so the counters and the item table agree with each other.
HRESULT DownloaderCurl::GetDownloadInfo(DownloadInfoSnapshot& info) {
    std::lock_guard<std::mutex> lock(downloadLock_);
    info.targetTransferCount = targetTransferCount_;
    info.total = total_;
    info.downloaded = downloaded_;
    info.items = ranges_.Items();
    return S_OK;
}

std::vector<UrlCfg> DownloaderCurl::GetCheckedUrls() const {
    std::lock_guard<std::mutex> lock(downloadLock_);
    return checkedMirrors_;
}

std::vector<UrlCfg> DownloaderCurl::GetUsedUrls() const {
    std::lock_guard<std::mutex> lock(downloadLock_);
    return mirrorList_;
}

// Takes no lock itself: callers hold the download lock, and DeliverNotifications sends the queue
// later.
void DownloaderCurl::Notify(int kind, int a, int b) {
    pendingNotifications_.push_back({kind, a, b});
}

// Each batch is swapped out under the lock and handed to the callback without it; notifications
// queued meanwhile are picked up by the next round of the loop.
void DownloaderCurl::DeliverNotifications() {
    std::unique_lock<std::mutex> lock(downloadLock_);
    if (delivering_) {
        return;
    }
    delivering_ = true;
    std::vector<Notification> batch;
    while (!pendingNotifications_.empty()) {
        batch.swap(pendingNotifications_);
        lock.unlock();
        for (const Notification& notification : batch) {
            if (callback_) {
                callback_(notification.kind, notification.a, notification.b);
            }
        }
        batch.clear();
        lock.lock();
    }
    delivering_ = false;
}

// Running is cleared before the stopped check, so a stopped download still ends; only the state
// and the report are skipped.
void DownloaderCurl::EndWithFailure() {
    {
        std::lock_guard<std::mutex> lock(downloadLock_);
        running_ = false;
        if (stopped_) {
            return;  // a stopped download reports nothing
        }
        state_ = DownloadFailed;
        Notify(NotifyFailed, 0, 0);
    }
    // Outside the lock's scope, because delivery takes the lock itself.
    DeliverNotifications();
}

// The caller's buffer is read later on the worker thread, so it must stay valid until that thread
// has parsed it.
HRESULT DownloaderCurl::LoadConfigFromMemory(const char* data, std::size_t length,
                                             const std::string& targetPath) {
    if (manifestWorker_.joinable()) {
        return E_FAIL;  // one manifest per downloader
    }
    targetPath_ = targetPath;
    // Set before the thread starts so IsDownloading is true at once; cleared again if the thread
    // cannot be started.
    running_ = true;
    try {
        manifestWorker_ = std::thread(&DownloaderCurl::RunManifestWorker, this, data, length);
    } catch (const std::system_error&) {
        running_ = false;
        return E_FAIL;
    }
    return S_OK;
}

void DownloaderCurl::RunManifestWorker(const char* data, std::size_t length) {
    if (data == nullptr) {
        LogLine("Download_Thread_Download_Cfg : error.\n");
        errorCode_ = ConfigLoadError;
        EndWithFailure();
        return;
    }
    // ParseConfig ends the download itself when it fails, so only the log line is left here.
    if (ParseConfig(data, length) == S_OK) {
        LogLine("Download_Thread_Download_Cfg : succeed.\n");
    } else {
        LogLine("Download_Thread_Download_Cfg : failed.\n");
    }
}

// E_INVALIDARG stays when the parser or the text fails; otherwise LoadConfig's result decides.
HRESULT DownloaderCurl::ParseConfig(const char* data, std::size_t length) {
    std::shared_ptr<IXMLParse> parser;
    HRESULT result = E_INVALIDARG;
    if (CreateXMLParse(parser) != S_OK || ParseManifestText(data, length, *parser) != NoError) {
        errorCode_ = ConfigLoadError;
    } else {
        result = LoadConfig(parser, targetPath_);
    }
    // Any failing result, including E_ABORT for a refused manifest, ends the download.
    if (FAILED(result)) {
        EndWithFailure();
    }
    return result;
}

// Unlike ParseConfig, a failure here only sets the error code; ending the download is left to the
// caller.
HRESULT DownloaderCurl::LoadConfigFile(const std::wstring& path, const std::string& targetPath) {
    std::shared_ptr<IXMLParse> parser;
    std::string text;
    if (CreateXMLParse(parser) != S_OK || !ReadManifestFile(path, text) ||
        ParseManifestText(text.c_str(), text.size(), *parser) != NoError) {
        errorCode_ = ConfigLoadError;
        return E_INVALIDARG;
    }
    return LoadConfig(parser, targetPath);
}

HRESULT DownloaderCurl::LoadConfig(const std::shared_ptr<IXMLParse>& parser,
                                   const std::string& targetPath) {
    if (!parser || !FitsTargetPath(targetPath)) {
        errorCode_ = ConfigLoadError;
        return E_INVALIDARG;
    }
    DownloadCfg manifest;
    manifest.targetPath = targetPath;
    const DownloadErrorCode read = ReadManifest(*parser, manifest);
    if (read != NoError) {
        // Only a version refusal or an update demand marks the state as refused; other manifest
        // errors leave the state unchanged.
        if (read == ConfigLoadVersionError || read == NeedUpdateDownload) {
            state_ = DownloadConfigRefused;
        }
        errorCode_ = read;
        return E_ABORT;
    }

    // A target that already has the manifest's size and whole-file digest needs no transfer at
    // all.
    if (ExistingTargetMatches(targetPath, manifest.size, manifest.wholeFileDigest)) {
        {
            std::lock_guard<std::mutex> lock(downloadLock_);
            errorCode_ = NoNeedDownload;  // set first: a poller may read it once running is cleared
            state_ = DownloadFinished;
            Notify(NotifyFinished, 0, 1);
            running_ = false;
        }
        DeliverNotifications();
        return S_OK;
    }
    return BeginDownload(manifest);
}

HRESULT DownloaderCurl::DownloadConfig(const std::string& manifestUrl,
                                       const std::string& targetPath) {
    const std::string manifestFilePath = targetPath + kManifestSuffix;
    if (manifestUrl.size() > kMaxManifestUrlChars || !FitsTargetPath(manifestFilePath)) {
        return E_INVALIDARG;
    }
    // The manifest names the mirrors and the digests everything is checked by: it comes over
    // HTTPS or not at all.
    if (!IsHttpsUrl(manifestUrl)) {
        LogLine("Download_DownloadConfig : refused, the manifest address is not https.\n");
        return E_INVALIDARG;
    }
    // Checked after the address checks, so a bad address gets E_INVALIDARG even while a worker
    // exists.
    if (manifestWorker_.joinable()) {
        return E_FAIL;  // one manifest per downloader
    }
    manifestTransfer_ = ManifestTransfer{this, nullptr, 0, -1};
    manifestUrl_ = manifestUrl;
    manifestFilePath_ = manifestFilePath;
    targetPath_ = targetPath;
    // Opened on the caller's thread so an unwritable manifest path fails this call rather than the
    // worker.
    if (!OpenManifestFile()) {
        return E_INVALIDARG;
    }
    running_ = true;
    try {
        manifestWorker_ = std::thread(&DownloaderCurl::RunManifestFetch, this);
    } catch (const std::system_error&) {
        running_ = false;
        // The worker never ran, so the file it would have closed is closed here.
        std::fclose(manifestTransfer_.file);
        manifestTransfer_.file = nullptr;
        return E_FAIL;
    }
    return S_OK;
}

bool DownloaderCurl::OpenManifestFile() {
    manifestTransfer_.file = OpenStreamForWriting(manifestFilePath_, WriteMode::Truncate);
    return manifestTransfer_.file != nullptr;
}

// libcurl write callback: returning fewer bytes than size * count makes libcurl abort the
// transfer, which is what the 0 for a missing context does.
std::size_t DownloaderCurl::WriteManifestBytes(char* data, std::size_t size, std::size_t count,
                                               void* target) {
    auto* transfer = static_cast<ManifestTransfer*>(target);
    if (transfer == nullptr || transfer->owner == nullptr || transfer->file == nullptr) {
        return 0;
    }
    // e.g. size 1 and count 16384 write 16384 bytes; a short fwrite ends the transfer the same
    // way.
    return std::fwrite(data, 1, size * count, transfer->file);
}

// Each attempt fetches the manifest afresh into a truncated file; the download fails (once)
// only when every attempt has failed.
void DownloaderCurl::RunManifestFetch() {
    LogLine("Download_BeginDownload : Download link id(%d) thread(%d).\n", manifestTransfer_.id,
            static_cast<int>(CurrentThreadNumber()));
    manifestTransfer_.end =
        MirrorProbes(pinger_, proxy_.Get(), share_.Handle(), TransferSchemes::HttpsOnly)
            .GetDownloadFileLenth(manifestUrl_);
    for (int attempt = 0; attempt < kManifestFetchAttempts; ++attempt) {
        // The first attempt uses the file DownloadConfig opened; later ones reopen it truncated,
        // because OnConfigDownloaded closed it.
        if (attempt > 0 && !OpenManifestFile()) {
            LogLine("Download_Thread_Download_Cfg : failed.\n");
            continue;
        }
        // The transfer's result is not checked: loading the written file decides whether the
        // attempt succeeded.
        PerformAndRelease(CreateManifestTransfer(manifestUrl_, &WriteManifestBytes,
                                                 &manifestTransfer_, proxy_.Get()));
        if (OnConfigDownloaded(manifestTransfer_) == S_OK) {
            LogLine("Download_Thread_Download_Cfg : succeed.\n");
            return;
        }
        LogLine("Download_Thread_Download_Cfg : failed.\n");
    }
    // Reached only after all three attempts have failed.
    errorCode_ = ConfigDownloadError;
    LogLine("Download_Thread_Download_Cfg : error.\n");
    EndWithFailure();
}

HRESULT DownloaderCurl::OnConfigDownloaded(ManifestTransfer& transfer) {
    if (transfer.file == nullptr) {
        return E_POINTER;
    }
    // Closed before reading so the written bytes are flushed to disk; this is also why the next
    // attempt must reopen it.
    std::fclose(transfer.file);
    transfer.file = nullptr;
    if (!IsRegularFile(manifestFilePath_)) {
        return E_FAIL;
    }
    // LoadConfigFile does not end the download when it fails, which lets the fetch loop try again.
    return LoadConfigFile(ToWide(manifestFilePath_), targetPath_);
}

}  // namespace norvik
