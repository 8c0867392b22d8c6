/*
 * Makes libcurl easy handles that verify peers and host names, and adds options to them: a proxy,
 * shared state, HTTPS-only schemes and collecting the answer body into a string. The library's
 * global setup runs before every handle is made.
 */
#include "net/EasyHandle.h"

#include <strings.h>

#include "norvik/DeploymentSettings.h"

namespace norvik {
namespace {

// Keeps every byte offered; returning a smaller count would make libcurl end the transfer with a
// write error.
std::size_t AppendToText(char* data, std::size_t size, std::size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

}  // namespace

void InitialiseTransferLibrary() {
    // The static's initialiser runs curl_global_init only on the first call; later calls return at
    // once.
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    (void)initialised;
}

EasyHandle NewEasyHandle(const std::string& url) {
    InitialiseTransferLibrary();
    EasyHandle transfer(curl_easy_init());
    if (transfer) {
        curl_easy_setopt(transfer.get(), CURLOPT_URL, url.c_str());
        curl_easy_setopt(transfer.get(), CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(transfer.get(), CURLOPT_SSL_VERIFYHOST, 2L);
        if (kCaBundle[0] != '\0') {
            curl_easy_setopt(transfer.get(), CURLOPT_CAINFO, kCaBundle);
        }
    }
    return transfer;
}

void ApplyProxy(CURL* transfer, const std::string& proxy) {
    if (!proxy.empty()) {
        curl_easy_setopt(transfer, CURLOPT_PROXY, proxy.c_str());
        curl_easy_setopt(transfer, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
    }
}

void ApplyShare(CURL* transfer, CURLSH* share) {
    if (share != nullptr) {
        curl_easy_setopt(transfer, CURLOPT_SHARE, share);
    }
}

bool IsHttpsUrl(const std::string& url) {
    constexpr char kHttps[] = "https://";
    // sizeof counts the terminating zero, so the compare covers the eight characters of the
    // prefix.
    return strncasecmp(url.c_str(), kHttps, sizeof(kHttps) - 1) == 0;
}

void KeepToHttps(CURL* transfer) {
    curl_easy_setopt(transfer, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(transfer, CURLOPT_REDIR_PROTOCOLS_STR, "https");
}

void KeepToHttpsWhenHttps(CURL* transfer, const std::string& url) {
    if (IsHttpsUrl(url)) {
        KeepToHttps(transfer);
    }
}

void CollectBodyInto(CURL* transfer, std::string& body) {
    curl_easy_setopt(transfer, CURLOPT_WRITEFUNCTION, &AppendToText);
    curl_easy_setopt(transfer, CURLOPT_WRITEDATA, &body);
}

}  // namespace norvik
