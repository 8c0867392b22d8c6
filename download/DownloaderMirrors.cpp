/*
 * Runs the mirror check for a manifest and keeps its outcome. CheckDownload clears the mirror
 * lists under the download lock, probes the mirrors with the lock released, then stores the usable
 * mirrors, the checked mirrors and any valid CDN fallback.
 */
#include "download/DownloaderCurl.h"
#include "download/MirrorCheck.h"

namespace norvik {

MirrorProbes DownloaderCurl::Probes() {
    return MirrorProbes(pinger_, proxy_.Get(), share_.Handle());
}

HRESULT DownloaderCurl::CheckDownload(DownloadCfg& manifest) {
    {
        std::lock_guard<std::mutex> lock(downloadLock_);
        mirrorList_.clear();
        checkedMirrors_.clear();
    }
    usingCdn_ = false;
    MirrorProbes probes = Probes();
    const MirrorCheckResult result = CheckMirrors(manifest, probes);
    // A zero count from the check keeps the per-mirror transfer count already set.
    if (result.transfersPerMirror != 0) {
        transfersPerMirror_ = result.transfersPerMirror;
    }
    std::lock_guard<std::mutex> lock(downloadLock_);
    mirrorList_ = result.mirrorList;
    checkedMirrors_ = result.checked;
    if (result.cdnFallback.valid) {
        cdnFallback_ = result.cdnFallback;
    }
    // With no usable mirror left, BeginDownload stops with a URL-check error.
    return mirrorList_.empty() ? E_FAIL : S_OK;
}

}  // namespace norvik
