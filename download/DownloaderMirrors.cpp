#include <arpa/inet.h>
#include <netdb.h>

#include <algorithm>
#include <memory>

#include "download/DownloaderCurl.h"
#include "download/HttpTransfer.h"
#include "download/IcmpPinger.h"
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

// The first IPv4 address of a host name, in network byte order.
bool ResolveFirstIpv4(const std::string& host, std::uint32_t& address) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_RAW;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
        return false;
    }
    address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return true;
}

}  // namespace

bool DownloaderCurl::CheckPing(const std::string& url, std::int32_t& pingTime) {
    const std::string host = GetUrlHost(url);
    if (!IsPlainHost(host)) {
        return false;
    }
    std::shared_ptr<IPinger> pinger = pinger_;
    if (!pinger) {
        pinger = std::make_shared<IcmpPinger>();
    }
    std::uint32_t address = 0;
    if (inet_pton(AF_INET, host.c_str(), &address) == 1 && pinger->Ping(address, pingTime)) {
        return true;
    }
    return ResolveFirstIpv4(host, address) && pinger->Ping(address, pingTime);
}

std::int64_t DownloaderCurl::GetDownloadFileLenth(const std::string& url) {
    int curlCode = 0;
    const std::int64_t length = RequestContentLength(url, proxy_.Get(), curlCode, share_.Handle());
    LogLine("Download_GetDownloadFileLenth : result(%lld), url_err(%d).\n",
            static_cast<long long>(length), curlCode);
    return length;
}

bool DownloaderCurl::GetNetworkNotFull(const std::string& url) {
    if (IsCdnUrl(url)) {
        return true;
    }
    const std::string host = GetUrlHost(url);
    if (!IsPlainHost(host)) {
        return false;
    }
    const std::string body = HttpGetText("https://" + host + "/flag.php", share_.Handle());
    LogLine("Download : GetNetworkNotFull IP(%s), Result(%s).\n", host.c_str(), body.c_str());
    return body.size() >= 2 && body[0] == '1';
}

HRESULT DownloaderCurl::CheckDownload(DownloadCfg& manifest) {
    {
        std::lock_guard<std::mutex> lock(downloadLock_);
        mirrorList_.clear();
        checkedMirrors_.clear();
    }
    usingCdn_ = false;
    std::optional<UrlCfg> cdnEntry;
    std::vector<UrlCfg> checked;
    std::vector<UrlCfg> candidates;

    for (std::size_t i = 0; i < manifest.mirrors.size(); ++i) {
        UrlCfg& entry = manifest.mirrors[i];
        if (!entry.valid) {
            continue;
        }
        const bool isCdn = IsCdnUrl(entry.url);
        if (isCdn && !cdnEntry) {
            entry.valid = GetDownloadFileLenth(entry.url) == manifest.size;
            entry.domain = CdnMarkers().front();
            if (entry.valid) {
                cdnEntry = entry;
            }
            checked.push_back(entry);
            continue;
        }

        const bool answered = CheckPing(entry.url, entry.pingTime);
        LogLine("Download_CheckPing: ID(%d), Invalid(%s), time(%d).\n", static_cast<int>(i),
                TrueFalse(answered), entry.pingTime);
        entry.domain = GetUrlHost(entry.url);
        checked.push_back(entry);
        if (!answered) {
            entry.valid = false;
            continue;
        }
        entry.valid = GetDownloadFileLenth(entry.url) == manifest.size;
        if (entry.valid && !isCdn) {
            entry.networkNotFull = GetNetworkNotFull(entry.url);
            candidates.push_back(entry);
        }
        LogLine("Download_CheckDownload: ID(%d), FileSizeConsistent(%s) NetworkNotFull(%s).\n",
                static_cast<int>(i), TrueFalse(entry.valid), TrueFalse(entry.networkNotFull));
    }

    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const UrlCfg& a, const UrlCfg& b) { return a.pingTime < b.pingTime; });
    std::vector<UrlCfg> mirrors;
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
            transfersPerMirror_ = kCdnOnlyTransfersPerMirror;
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

    std::lock_guard<std::mutex> lock(downloadLock_);
    mirrorList_ = mirrors;
    checkedMirrors_ = checked;
    if (cdnEntry) {
        cdnFallback_ = *cdnEntry;
    }
    return mirrorList_.empty() ? E_FAIL : S_OK;
}

std::optional<std::string> DownloaderCurl::GetBestURL(const std::string& avoidUrl) {
    const DownloadItem* best = nullptr;
    std::uint32_t bestSpeed = 0;
    for (const auto& [id, item] : items_) {
        const bool live = item.status == E_Status_Runing ||
                          item.status == E_Status_StopByDispatch || item.status == E_Status_Succeed;
        if (live && (avoidUrl.empty() || item.url != avoidUrl) && item.speed > bestSpeed) {
            best = &item;
            bestSpeed = item.speed;
        }
    }
    if (best == nullptr) {
        return std::nullopt;
    }
    if (IsCdnUrl(best->url)) {
        usingCdn_ = true;
    }
    return best->url;
}

}  // namespace norvik
