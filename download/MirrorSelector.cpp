/*
 * Wraps CheckMirrors for one download. The kept lists are cleared under the download lock, the
 * probing runs without it, and the results are stored under it again, so readers taking the lock
 * see either empty lists or complete ones. The transfer count and the using-CDN flag are atomics
 * read without the lock.
 */
#include "download/MirrorSelector.h"

#include "download/MirrorCheck.h"
#include "download/MirrorProbes.h"

namespace norvik {
namespace {

constexpr int kDefaultTransfersPerMirror = 2;
constexpr int kMaxTransfersPerMirror = 10;

}  // namespace

HRESULT MirrorSelector::CheckDownload(DownloadCfg& manifest, const std::string& proxy,
                                      CURLSH* share) {
    {
        std::lock_guard<std::mutex> lock(lock_);
        mirrorList_.clear();
        checked_.clear();
    }
    usingCdn_ = false;
    MirrorProbes probes(pinger_, proxy, share);
    const MirrorCheckResult result = CheckMirrors(manifest, probes);
    // A zero from the check keeps the count an earlier check set.
    if (result.transfersPerMirror != 0) {
        transfersPerMirror_ = result.transfersPerMirror;
    }
    std::lock_guard<std::mutex> lock(lock_);
    mirrorList_ = result.mirrorList;
    checked_ = result.checked;
    // When this check found no CDN mirror, the fallback from an earlier check stays.
    if (result.cdnFallback.valid) {
        cdnFallback_ = result.cdnFallback;
    }
    return mirrorList_.empty() ? E_FAIL : S_OK;
}

std::vector<std::string> MirrorSelector::MirrorUrls() const {
    std::vector<std::string> urls;
    for (const UrlCfg& mirror : mirrorList_) {
        urls.push_back(mirror.url);
    }
    return urls;
}

int MirrorSelector::TransfersEach() const {
    const int perMirror = transfersPerMirror_;
    // Example: 5 from a CDN-only check is kept; 0 or 11 gives 2.
    return perMirror >= 1 && perMirror <= kMaxTransfersPerMirror ? perMirror
                                                                 : kDefaultTransfersPerMirror;
}

void MirrorSelector::NoteCdnUse(bool cdn) {
    if (cdn) {
        usingCdn_ = true;
    }
}

std::vector<UrlCfg> MirrorSelector::Checked() const {
    std::lock_guard<std::mutex> lock(lock_);
    return checked_;
}

std::vector<UrlCfg> MirrorSelector::Used() const {
    std::lock_guard<std::mutex> lock(lock_);
    return mirrorList_;
}

}  // namespace norvik
