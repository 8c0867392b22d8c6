#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/SharedText.h"
#include "download/IDownloader.h"
#include "download/IPinger.h"
#include "download/IXMLParse.h"

namespace norvik {

// The libcurl downloader: manifest reading, the mirror check and mirror choice.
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
    ~DownloaderCurl() override;
    DownloaderCurl(const DownloaderCurl&) = delete;
    DownloaderCurl& operator=(const DownloaderCurl&) = delete;

    HRESULT LoadConfigFromMemory(const char* data, std::size_t length,
                                 const std::string& targetPath) override;
    HRESULT DownloadConfig(const std::string& manifestUrl, const std::string& targetPath) override;
    HRESULT LoadConfigFile(const std::wstring& path, const std::string& targetPath) override;
    // Copies the manifest and checks its mirrors (DownloadCheckUrlError, E_FAIL when none is
    // usable). This build has no ranged transfers: after a passed check it returns E_FAIL.
    HRESULT BeginDownload(const DownloadCfg& manifest) override;
    HRESULT Stop() override;
    bool IsDownloading() const override { return running_; }
    // Call before starting the download; the callback runs on the downloader's threads.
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
    // Probes the manifest's mirrors (ping, length, capacity), updating its entries, and builds
    // the mirror list, the checked list and the CDN fallback. S_OK when a mirror is usable.
    HRESULT CheckDownload(DownloadCfg& manifest);

    // Pings the host of a mirror URL; true with the round-trip time in ms.
    bool CheckPing(const std::string& url, std::int32_t& pingTime);
    // The file length the mirror reports, -1 when the request failed or it reports none.
    std::int64_t GetDownloadFileLenth(const std::string& url);
    // Whether the mirror says it has capacity (CDN mirrors are not asked).
    bool GetNetworkNotFull(const std::string& url);
    // The mirror of the fastest live item whose URL is not avoidUrl (empty avoids none); sets
    // the using-CDN flag when it is a CDN mirror. Call with the download lock held.
    std::optional<std::string> GetBestURL(const std::string& avoidUrl);

    // Pings through this pinger instead of opening an ICMP socket per check.
    void SetPinger(std::shared_ptr<IPinger> pinger) { pinger_ = std::move(pinger); }
    // Transfers per mirror chosen by the mirror check; 0 means the default.
    int TransfersPerMirror() const { return transfersPerMirror_; }
    // The CDN mirror kept for fall-backs; valid is false when there is none.
    UrlCfg GetCdnFallback() const;

  protected:
    // The item table; guarded by the download lock.
    DownloadItemTable& ItemTable() { return items_; }
    std::mutex& DownloadLock() { return downloadLock_; }
    // Waits for the manifest worker; a derived class calls it before its own members go.
    void JoinManifestWorker();

  private:
    void RunManifestWorker(const char* data, std::size_t length);
    void RunManifestFetch();
    bool OpenManifestFile();
    // Running cleared, DownloadFailed, NotifyFailed (0, 0).
    void EndWithFailure();
    void Notify(int kind, int a, int b);
    static std::size_t WriteManifestBytes(char* data, std::size_t size, std::size_t count,
                                          void* target);

    DownloadCallback callback_;
    DownloadItemTable items_;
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

    // Guards the item table, the counters and the mirror lists.
    mutable std::mutex downloadLock_;
    std::shared_ptr<IPinger> pinger_;
    std::thread manifestWorker_;
};

}  // namespace norvik
