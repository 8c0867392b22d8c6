#pragma once

#include <curl/curl.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "download/DownloadCfg.h"
#include "download/IPinger.h"
#include "download/UrlCfg.h"
#include "platform/StatusCodes.h"

namespace norvik {

// The mirrors of one download: the check that picks the manifest's mirrors before the transfers
// start, the CDN mirror they fall back on, and whether the download has used it. Which mirror
// takes a range during the download is the range table's rule, from the speeds it has measured.
class MirrorSelector {
  public:
    // The lists it keeps are guarded by the download lock, which its calls take where noted.
    explicit MirrorSelector(std::mutex& downloadLock) : lock_(downloadLock) {}

    // Pings through this pinger instead of opening an ICMP socket per check.
    void SetPinger(std::shared_ptr<IPinger> pinger) { pinger_ = std::move(pinger); }
    // Probes the manifest's mirrors (ping, length, capacity), updating its entries, and keeps the
    // mirror list, the checked list and the CDN fallback: S_OK when a mirror is usable, else
    // E_FAIL. Requests go through the proxy (empty: none) and share connections through share.
    // Takes the lock.
    HRESULT CheckDownload(DownloadCfg& manifest, const std::string& proxy, CURLSH* share);

    // The URLs of the mirror list, best first. Call with the lock held.
    std::vector<std::string> MirrorUrls() const;
    // Transfers per mirror: the check's number when it is 1 to 10, else 2.
    int TransfersEach() const;
    // URL of the CDN fallback; empty when there is none. Call with the lock held.
    std::string CdnFallbackUrl() const { return cdnFallback_.valid ? cdnFallback_.url : ""; }
    // Sets the using-CDN flag when a range went to a CDN mirror.
    void NoteCdnUse(bool cdn);
    bool IsUsingCdn() const { return usingCdn_; }
    // Copies of the checked list and the mirror list. Take the lock.
    std::vector<UrlCfg> Checked() const;
    std::vector<UrlCfg> Used() const;

  private:
    std::mutex& lock_;
    std::shared_ptr<IPinger> pinger_;
    std::vector<UrlCfg> mirrorList_;
    std::vector<UrlCfg> checked_;
    UrlCfg cdnFallback_;
    std::atomic<bool> usingCdn_{false};
    std::atomic<int> transfersPerMirror_{0};
};

}  // namespace norvik
