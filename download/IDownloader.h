#pragma once

#include <memory>
#include <string>
#include <vector>

#include "download/DownloadCfg.h"
#include "download/DownloadItem.h"
#include "download/DownloadTypes.h"
#include "platform/StatusCodes.h"

namespace norvik {

// Fetches the setup file described by a download manifest from several mirrors at once.
// Results are S_OK or E_INVALIDARG, E_POINTER, E_ABORT, E_FAIL.
//
// Notifications: the callback runs on the downloader's own threads, one call at a time, in the
// order the events happened, and never with the download lock held. It may therefore ask the
// downloader anything (GetDownloadInfo, GetState, the other getters) from inside a
// notification; it must not destroy the downloader, and it should return quickly, since the
// thread that delivers it is a transfer or the dispatcher. A notification may reach the callback
// shortly after the state it reports is visible to pollers (IsDownloading false comes first).
class IDownloader {
  public:
    // Stops the download and waits for its threads.
    virtual ~IDownloader() = default;

    // Keeps the target path, starts the manifest worker on the NUL-terminated text (kept alive by
    // the caller until the download ends), sets the running flag and returns at once.
    virtual HRESULT LoadConfigFromMemory(const char* data, std::size_t length,
                                         const std::string& targetPath) = 0;
    // Fetches the manifest into targetPath + ".cfg" on a thread of its own, then loads it.
    virtual HRESULT DownloadConfig(const std::string& manifestUrl,
                                   const std::string& targetPath) = 0;
    // Reads and validates a manifest file, then begins the download.
    virtual HRESULT LoadConfigFile(const std::wstring& path, const std::string& targetPath) = 0;
    // Checks the mirrors and starts the transfers of a parsed manifest.
    virtual HRESULT BeginDownload(const DownloadCfg& manifest) = 0;
    // Ends the download: running cleared, every transfer told to stop. S_OK.
    virtual HRESULT Stop() = 0;
    // The running flag.
    virtual bool IsDownloading() const = 0;
    // Stores a copy of the notification callback (before the download starts); E_POINTER when
    // it is empty.
    virtual HRESULT SetCallback(const DownloadCallback& callback) = 0;
    // Copies the counters and the item table. S_OK.
    virtual HRESULT GetDownloadInfo(DownloadInfoSnapshot& info) = 0;
    virtual DownloadState GetState() const = 0;
    // HTTP proxy for all later transfers; empty for none.
    virtual void SetProxy(const std::string& proxy) = 0;
    // Whether the CDN mirror has been used.
    virtual bool IsUsingAma() const = 0;
    virtual DownloadErrorCode GetErrorCode() const = 0;
    // The name of the error code.
    virtual std::string GetErrorString() const = 0;
    // URL of the transfer whose failure ended the download.
    virtual std::string GetFailUrl() const = 0;
    // Mirror chosen by the last block repair; empty when none could be chosen.
    virtual std::string GetRepairUrl() const = 0;
    // libcurl result of the transfer whose failure ended the download.
    virtual int GetLastCurlCode() const = 0;
    // Every manifest mirror as the mirror check left it.
    virtual std::vector<UrlCfg> GetCheckedUrls() const = 0;
    // The mirrors the download uses, best first.
    virtual std::vector<UrlCfg> GetUsedUrls() const = 0;
};

// Makes an idle downloader; false when it cannot be made.
bool CreateDownloader(std::unique_ptr<IDownloader>& downloader);

}  // namespace norvik
