#pragma once

#include <memory>
#include <string>
#include <vector>

#include "download/DownloadRun.h"
#include "download/IDownloader.h"
#include "download/IPinger.h"
#include "download/IXMLParse.h"
#include "download/ManifestSource.h"
#include "download/TransferLoop.h"

namespace norvik {

// The libcurl downloader's face: the manifest in, the results out, and the lock its parts share.
// The manifest comes through a ManifestSource, the mirror check and the mirror lists are the
// run's MirrorSelector, the bytes go into its TargetFile, and the TransferLoop runs the transfers
// with their threads, the dispatcher and the digest check that repairs bad blocks.
class DownloaderCurl : public IDownloader {
  public:
    // Stops the download, then waits for the manifest worker, the dispatcher and up to 30 s for
    // each transfer thread.
    ~DownloaderCurl() override;

    HRESULT LoadConfigFromMemory(const char* data, std::size_t length,
                                 const std::string& targetPath) override;
    HRESULT DownloadConfig(const std::string& manifestUrl, const std::string& targetPath) override;
    HRESULT LoadConfigFile(const std::wstring& path, const std::string& targetPath) override;
    // Copies the manifest, checks its mirrors (DownloadCheckUrlError, E_FAIL when none is
    // usable), opens the target file with its space reserved (DownloadExeError, E_FAIL when it
    // cannot be written), maps it as the image (DownloadMallocError, E_POINTER), keeps the blocks
    // of an earlier run's partial file that match their digests, and starts the transfers of the
    // rest.
    HRESULT BeginDownload(const DownloadCfg& manifest) override;
    // Running cleared, file unmapped and closed, every item told to stop; no notification, and
    // the state is kept. A download that had not started its transfers never starts them.
    HRESULT Stop() override;
    bool IsDownloading() const override { return run_.running; }
    // Call before starting the download; see IDownloader for how the callback is called.
    HRESULT SetCallback(const DownloadCallback& callback) override;
    HRESULT GetDownloadInfo(DownloadInfoSnapshot& info) override;
    DownloadState GetState() const override { return run_.results.state; }
    void SetProxy(const std::string& proxy) override { run_.proxy.Set(proxy); }
    bool IsUsingAma() const override { return run_.mirrors.IsUsingCdn(); }
    DownloadErrorCode GetErrorCode() const override { return run_.results.errorCode; }
    std::string GetErrorString() const override { return DownloadErrorName(GetErrorCode()); }
    std::string GetFailUrl() const override { return run_.results.failUrl.Get(); }
    std::string GetRepairUrl() const override { return run_.results.repairUrl.Get(); }
    int GetLastCurlCode() const override { return run_.results.lastCurlCode; }
    std::vector<UrlCfg> GetCheckedUrls() const override { return run_.mirrors.Checked(); }
    std::vector<UrlCfg> GetUsedUrls() const override { return run_.mirrors.Used(); }

    // Parses the NUL-terminated manifest text and loads it for the stored target path; every
    // failure ends the download (DownloadFailed, NotifyFailed 0, 0).
    HRESULT ParseConfig(const char* data, std::size_t length);
    // Validates the manifest into a DownloadCfg for targetPath, then begins the download, or
    // finishes at once (NoNeedDownload) when the target file already has the whole-file digest.
    HRESULT LoadConfig(const std::shared_ptr<IXMLParse>& parser, const std::string& targetPath);
    // Pings through this pinger instead of opening an ICMP socket per check.
    void SetPinger(std::shared_ptr<IPinger> pinger) { run_.mirrors.SetPinger(std::move(pinger)); }

  protected:
    // Waits for the manifest worker; a derived class calls it before its own members go.
    void JoinManifestWorker() { manifestSource_.Join(); }

  private:
    // Running cleared, DownloadFailed, NotifyFailed (0, 0); only running cleared after Stop.
    void EndWithFailure();

    DownloadRun run_;
    TransferLoop transfers_{run_};
    ManifestSource manifestSource_;
};

}  // namespace norvik
