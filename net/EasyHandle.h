#pragma once

#include <curl/curl.h>

#include <memory>
#include <string>

namespace norvik {

// Sets up libcurl's global state, once per process and kept to its end; every libcurl handle
// (easy or share) is made after it.
void InitialiseTransferLibrary();

struct EasyHandleDeleter {
    void operator()(CURL* transfer) const { curl_easy_cleanup(transfer); }
};
using EasyHandle = std::unique_ptr<CURL, EasyHandleDeleter>;

// A handle for url that verifies HTTPS peers and host names against the system's authorities
// (plus a test build's own CA); no other option set. Null when libcurl cannot make one.
EasyHandle NewEasyHandle(const std::string& url);

// PROXY and PROXYTYPE = HTTP, only when proxy is not empty.
void ApplyProxy(CURL* transfer, const std::string& proxy);

// Connections, TLS sessions and name lookups shared through share, when given.
void ApplyShare(CURL* transfer, CURLSH* share);

// Whether the address starts with "https://" (in any case).
bool IsHttpsUrl(const std::string& url);

// The transfer uses HTTPS alone: neither its address nor a redirect may lead to another scheme.
void KeepToHttps(CURL* transfer);

// An https address never leads the transfer to another scheme, through a redirect or
// otherwise; other addresses are left as they are.
void KeepToHttpsWhenHttps(CURL* transfer, const std::string& url);

// The answer's body is appended to body as it arrives.
void CollectBodyInto(CURL* transfer, std::string& body);

}  // namespace norvik
