#include "download/MirrorCheck.h"

#include <algorithm>
#include <optional>

#include "download/MirrorUrl.h"
#include "system/InstallLog.h"

namespace norvik {
namespace {

constexpr std::size_t kMaxRegularMirrors = 5;
constexpr std::size_t kFewMirrors = 2;
constexpr int kCdnOnlyTransfersPerMirror = 5;

const char* TrueFalse(bool value) {
    return value ? "true" : "false";
}

}  // namespace

MirrorCheckResult CheckMirrors(DownloadCfg& manifest, IMirrorProbes& probes) {
    MirrorCheckResult result;
    std::optional<UrlCfg> cdnEntry;
    std::vector<UrlCfg> candidates;

    for (std::size_t i = 0; i < manifest.mirrors.size(); ++i) {
        UrlCfg& entry = manifest.mirrors[i];
        if (!entry.valid) {
            continue;
        }
        const bool isCdn = IsCdnUrl(entry.url);
        if (isCdn && !cdnEntry) {
            entry.valid = probes.GetDownloadFileLenth(entry.url) == manifest.size;
            entry.domain = CdnMarkers().front();
            if (entry.valid) {
                cdnEntry = entry;
            }
            result.checked.push_back(entry);
            continue;
        }

        const bool answered = probes.CheckPing(entry.url, entry.pingTime);
        LogLine("Download_CheckPing: ID(%d), Invalid(%s), time(%d).\n", static_cast<int>(i),
                TrueFalse(answered), entry.pingTime);
        entry.domain = GetUrlHost(entry.url);
        result.checked.push_back(entry);
        if (!answered) {
            entry.valid = false;
            continue;
        }
        entry.valid = probes.GetDownloadFileLenth(entry.url) == manifest.size;
        if (entry.valid && !isCdn) {
            entry.networkNotFull = probes.GetNetworkNotFull(entry.url);
            candidates.push_back(entry);
        }
        LogLine("Download_CheckDownload: ID(%d), FileSizeConsistent(%s) NetworkNotFull(%s).\n",
                static_cast<int>(i), TrueFalse(entry.valid), TrueFalse(entry.networkNotFull));
    }

    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const UrlCfg& a, const UrlCfg& b) { return a.pingTime < b.pingTime; });
    std::vector<UrlCfg>& mirrors = result.mirrorList;
    for (const UrlCfg& candidate : candidates) {
        if (candidate.networkNotFull) {
            mirrors.push_back(candidate);
        }
    }

    if (mirrors.empty()) {
        LogLine("Download_CheckDownload: Warring, m_vecUrlCfg.size() <= 0.\n");
        LogLine("Download_CheckDownload: Using Ama now.\n");
        if (cdnEntry) {
            mirrors.push_back(*cdnEntry);
            result.transfersPerMirror = kCdnOnlyTransfersPerMirror;
        } else {
            LogLine("Download_CheckDownload: ERROR : con't find Ama now.\n");
        }
    } else if (mirrors.size() <= kFewMirrors) {
        LogLine("Download_CheckDownload: Warring, m_vecUrlCfg.size() <= 2.\n");
        if (cdnEntry) {
            mirrors.push_back(*cdnEntry);
            LogLine("Download_CheckDownload: Add Ama now.\n");
        } else {
            LogLine("Download_CheckDownload: Add Ama fail.\n");
        }
    }
    if (mirrors.size() > kMaxRegularMirrors) {
        mirrors.resize(kMaxRegularMirrors);
    }
    if (cdnEntry) {
        result.cdnFallback = *cdnEntry;
    }
    return result;
}

}  // namespace norvik
