#include "download/MirrorCheck.h"

#include <algorithm>
#include <future>
#include <optional>
#include <string>
#include <system_error>
#include <thread>

#include "download/MirrorUrl.h"
#include "download/ProbeLog.h"
#include "system/InstallLog.h"

namespace norvik {
namespace {

constexpr std::size_t kMaxRegularMirrors = 5;
constexpr std::size_t kFewMirrors = 2;
constexpr int kCdnOnlyTransfersPerMirror = 5;

const char* TrueFalse(bool value) {
    return value ? "true" : "false";
}

// What probing one manifest entry found, kept until every entry is probed.
struct ProbedEntry {
    std::vector<std::string> logLines;
    std::optional<UrlCfg> checked;  // its copy for the checked list
    bool cdnAccepted = false;       // it became the CDN entry
    bool candidate = false;         // a regular mirror that passed its probes
};

// The CDN mirror gets only the length request; it is the CDN entry when the length is right.
void ProbeCdnEntry(UrlCfg& entry, std::int32_t size, IMirrorProbes& probes, ProbedEntry& found) {
    entry.valid = probes.GetDownloadFileLenth(entry.url) == size;
    entry.domain = CdnMarkers().front();
    found.cdnAccepted = entry.valid;
    found.checked = entry;
}

// A regular mirror, or a CDN URL after an accepted one: ping, length, and for a regular mirror
// whose length is right, the capacity query.
void ProbeEntry(std::size_t index, UrlCfg& entry, std::int32_t size, bool isCdn,
                IMirrorProbes& probes, ProbedEntry& found) {
    const bool answered = probes.CheckPing(entry.url, entry.pingTime);
    ProbeLogLine("Download_CheckPing: ID(%d), Invalid(%s), time(%d).\n", static_cast<int>(index),
                 TrueFalse(answered), entry.pingTime);
    entry.domain = GetUrlHost(entry.url);
    found.checked = entry;
    if (!answered) {
        entry.valid = false;
        return;
    }
    entry.valid = probes.GetDownloadFileLenth(entry.url) == size;
    if (entry.valid && !isCdn) {
        entry.networkNotFull = probes.GetNetworkNotFull(entry.url);
        found.candidate = true;
    }
    ProbeLogLine("Download_CheckDownload: ID(%d), FileSizeConsistent(%s) NetworkNotFull(%s).\n",
                 static_cast<int>(index), TrueFalse(entry.valid), TrueFalse(entry.networkNotFull));
}

// Runs work on a thread of its own, or at once on this one when no thread can start.
void StartOrRun(std::vector<std::thread>& threads, std::function<void()> work) {
    try {
        threads.emplace_back(work);
    } catch (const std::system_error&) {
        work();
    }
}

}  // namespace

MirrorCheckResult CheckMirrors(DownloadCfg& manifest, IMirrorProbes& probes) {
    std::vector<ProbedEntry> probed(manifest.mirrors.size());
    std::vector<std::thread> threads;
    // Whether a CDN entry has been accepted by the time a CDN URL comes: that decides which probes
    // it gets, so each CDN URL waits for the one before it (only its length request, at most).
    std::promise<bool> noCdnYet;
    noCdnYet.set_value(false);
    std::shared_future<bool> cdnBefore = noCdnYet.get_future().share();
    std::vector<std::promise<bool>> cdnDecided(manifest.mirrors.size());

    for (std::size_t i = 0; i < manifest.mirrors.size(); ++i) {
        UrlCfg& entry = manifest.mirrors[i];
        if (!entry.valid) {
            continue;
        }
        ProbedEntry& found = probed[i];
        const bool isCdn = IsCdnUrl(entry.url);
        if (!isCdn) {
            StartOrRun(threads, [i, &entry, &manifest, &probes, &found] {
                const ProbeLogCollector collector(found.logLines);
                ProbeEntry(i, entry, manifest.size, false, probes, found);
            });
            continue;
        }
        std::promise<bool>& decided = cdnDecided[i];
        StartOrRun(threads, [i, &entry, &manifest, &probes, &found, &decided, cdnBefore] {
            const ProbeLogCollector collector(found.logLines);
            if (cdnBefore.get()) {
                decided.set_value(true);
                ProbeEntry(i, entry, manifest.size, true, probes, found);
                return;
            }
            ProbeCdnEntry(entry, manifest.size, probes, found);
            decided.set_value(found.cdnAccepted);
        });
        cdnBefore = decided.get_future().share();
    }
    for (std::thread& thread : threads) {
        thread.join();
    }

    MirrorCheckResult result;
    std::optional<UrlCfg> cdnEntry;
    std::vector<UrlCfg> candidates;
    for (std::size_t i = 0; i < probed.size(); ++i) {
        const ProbedEntry& found = probed[i];
        for (const std::string& line : found.logLines) {
            LogLine("%s", line.c_str());
        }
        if (found.checked) {
            result.checked.push_back(*found.checked);
        }
        if (found.cdnAccepted) {
            cdnEntry = manifest.mirrors[i];
        }
        if (found.candidate) {
            candidates.push_back(manifest.mirrors[i]);
        }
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
