#include "download/DownloaderCurl.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <system_error>

#include "download/ExistingTarget.h"
#include "download/HttpTransfer.h"
#include "download/XMLParse.h"
#include "platform/FileAccess.h"
#include "platform/FileChecks.h"
#include "platform/TextCodec.h"
#include "system/InstallLog.h"

namespace norvik {
namespace {

constexpr int kManifestFetchAttempts = 3;
constexpr std::size_t kMaxManifestUrlChars = 519;
constexpr char kManifestSuffix[] = ".cfg";

std::uint32_t CurrentThreadNumber() {
    return static_cast<std::uint32_t>(syscall(SYS_gettid));
}

bool FitsTargetPath(const std::string& path) {
    return ToWide(path).size() <= kMaxTargetPathChars;
}

}  // namespace

bool CreateDownloader(std::unique_ptr<IDownloader>& downloader) {
    try {
        downloader = std::make_unique<DownloaderCurl>();
        return true;
    } catch (const std::exception&) {
        downloader.reset();
        return false;
    }
}

void DownloaderCurl::JoinManifestWorker() {
    if (manifestWorker_.joinable()) {
        manifestWorker_.join();
    }
}

HRESULT DownloaderCurl::SetCallback(const DownloadCallback& callback) {
    if (!callback) {
        return E_POINTER;
    }
    callback_ = callback;
    return S_OK;
}

HRESULT DownloaderCurl::GetDownloadInfo(DownloadInfoSnapshot& info) {
    std::lock_guard<std::mutex> lock(downloadLock_);
    info.targetTransferCount = targetTransferCount_;
    info.total = total_;
    info.downloaded = downloaded_;
    info.items = items_;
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

UrlCfg DownloaderCurl::GetCdnFallback() const {
    std::lock_guard<std::mutex> lock(downloadLock_);
    return cdnFallback_;
}

void DownloaderCurl::Notify(int kind, int a, int b) {
    if (callback_) {
        callback_(kind, a, b);
    }
}

void DownloaderCurl::EndWithFailure() {
    running_ = false;
    if (stopped_) {
        return;  // a stopped download reports nothing
    }
    state_ = DownloadFailed;
    Notify(NotifyFailed, 0, 0);
}

HRESULT DownloaderCurl::LoadConfigFromMemory(const char* data, std::size_t length,
                                             const std::string& targetPath) {
    if (manifestWorker_.joinable()) {
        return E_FAIL;  // one manifest per downloader
    }
    targetPath_ = targetPath;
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
    if (ParseConfig(data, length) == S_OK) {
        LogLine("Download_Thread_Download_Cfg : succeed.\n");
    } else {
        LogLine("Download_Thread_Download_Cfg : failed.\n");
    }
}

HRESULT DownloaderCurl::ParseConfig(const char* data, std::size_t length) {
    std::shared_ptr<IXMLParse> parser;
    HRESULT result = E_INVALIDARG;
    if (CreateXMLParse(parser) != S_OK || !parser->LoadFromString(data, length)) {
        errorCode_ = ConfigLoadError;
    } else {
        result = LoadConfig(parser, targetPath_);
    }
    if (FAILED(result)) {
        EndWithFailure();
    }
    return result;
}

HRESULT DownloaderCurl::LoadConfigFile(const std::wstring& path, const std::string& targetPath) {
    std::shared_ptr<IXMLParse> parser;
    if (CreateXMLParse(parser) != S_OK || !parser->LoadFromFile(path)) {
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

    int version = 0;
    if (!parser->GetInt(kManifestVersionKey, version)) {
        state_ = DownloadConfigRefused;
        errorCode_ = ConfigLoadVersionError;
        return E_ABORT;
    }
    if (version > kManifestFormatVersion) {
        state_ = DownloadConfigRefused;
        errorCode_ = NeedUpdateDownload;
        return E_ABORT;
    }
    // A negative length is no file length either.
    if (!parser->GetInt(kManifestSizeKey, manifest.size) || manifest.size < 0) {
        errorCode_ = ConfigLoadFileSizeError;
        return E_ABORT;
    }
    int urlCount = 0;
    if (!parser->GetInt(kManifestUrlCountKey, urlCount)) {
        errorCode_ = ConfigLoadUrlSizeError;
        return E_ABORT;
    }
    for (int i = 0; i < urlCount && i < static_cast<int>(kMaxManifestMirrors); ++i) {
        UrlCfg& mirror = manifest.mirrors[i];
        if (!parser->GetString(ManifestItemKey("url", i), mirror.url) ||
            mirror.url.size() > kMaxUrlChars) {
            errorCode_ = ConfigLoadUrlError;
            return E_ABORT;
        }
        mirror.valid = true;
    }
    int hashCount = 0;
    if (!parser->GetInt(kManifestHashCountKey, hashCount)) {
        errorCode_ = ConfigLoadHashSizeError;
        return E_ABORT;
    }
    for (int j = 0; j < hashCount; ++j) {
        std::string digest;
        if (!parser->GetString(ManifestItemKey("hash", j), digest)) {
            errorCode_ = ConfigLoadHashError;
            return E_ABORT;
        }
        if (j == 0) {
            manifest.wholeFileDigest = digest;
        } else {
            manifest.blockDigests.push_back(digest);
        }
    }

    if (ExistingTargetMatches(targetPath, manifest.size, manifest.wholeFileDigest)) {
        errorCode_ = NoNeedDownload;  // set first: a poller may read it once running is cleared
        state_ = DownloadFinished;
        Notify(NotifyFinished, 0, 1);
        running_ = false;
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
    if (manifestWorker_.joinable()) {
        return E_FAIL;  // one manifest per downloader
    }
    manifestTransfer_ = ManifestTransfer{this, nullptr, 0, -1};
    manifestUrl_ = manifestUrl;
    manifestFilePath_ = manifestFilePath;
    targetPath_ = targetPath;
    if (!OpenManifestFile()) {
        return E_INVALIDARG;
    }
    running_ = true;
    try {
        manifestWorker_ = std::thread(&DownloaderCurl::RunManifestFetch, this);
    } catch (const std::system_error&) {
        running_ = false;
        std::fclose(manifestTransfer_.file);
        manifestTransfer_.file = nullptr;
        return E_FAIL;
    }
    return S_OK;
}

bool DownloaderCurl::OpenManifestFile() {
    manifestTransfer_.file = OpenStreamForWriting(manifestFilePath_, WriteMode::TruncateOwned);
    return manifestTransfer_.file != nullptr;
}

std::size_t DownloaderCurl::WriteManifestBytes(char* data, std::size_t size, std::size_t count,
                                               void* target) {
    auto* transfer = static_cast<ManifestTransfer*>(target);
    if (transfer == nullptr || transfer->owner == nullptr || transfer->file == nullptr) {
        return 0;
    }
    return std::fwrite(data, 1, size * count, transfer->file);
}

// Each attempt fetches the manifest afresh into a truncated file; the download fails (once)
// only when every attempt has failed.
void DownloaderCurl::RunManifestFetch() {
    LogLine("Download_BeginDownload : Download link id(%d) thread(%d).\n", manifestTransfer_.id,
            static_cast<int>(CurrentThreadNumber()));
    manifestTransfer_.end = GetDownloadFileLenth(manifestUrl_);
    for (int attempt = 0; attempt < kManifestFetchAttempts; ++attempt) {
        if (attempt > 0 && !OpenManifestFile()) {
            LogLine("Download_Thread_Download_Cfg : failed.\n");
            continue;
        }
        PerformAndRelease(CreateManifestTransfer(manifestUrl_, &WriteManifestBytes,
                                                 &manifestTransfer_, proxy_.Get()));
        if (OnConfigDownloaded(manifestTransfer_) == S_OK) {
            LogLine("Download_Thread_Download_Cfg : succeed.\n");
            return;
        }
        LogLine("Download_Thread_Download_Cfg : failed.\n");
    }
    errorCode_ = ConfigDownloadError;
    LogLine("Download_Thread_Download_Cfg : error.\n");
    EndWithFailure();
}

HRESULT DownloaderCurl::OnConfigDownloaded(ManifestTransfer& transfer) {
    if (transfer.file == nullptr) {
        return E_POINTER;
    }
    std::fclose(transfer.file);
    transfer.file = nullptr;
    if (!IsRegularFile(manifestFilePath_)) {
        return E_FAIL;
    }
    return LoadConfigFile(ToWide(manifestFilePath_), targetPath_);
}

}  // namespace norvik
