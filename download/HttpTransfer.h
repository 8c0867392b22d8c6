#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <string>

namespace norvik {

// libcurl write callback: returns the bytes taken; fewer ends the transfer with a write error.
using TransferWriteFunction = std::size_t (*)(char* data, std::size_t size, std::size_t count,
                                              void* target);
// libcurl progress callback: non-zero aborts the transfer.
using TransferProgressFunction = int (*)(void* target, curl_off_t downloadTotal,
                                         curl_off_t downloaded, curl_off_t uploadTotal,
                                         curl_off_t uploaded);

// One ranged block of the setup file from one mirror.
struct BlockTransferOptions {
    std::string url;
    std::int32_t start = 0;
    std::int32_t end = 0;  // inclusive
    std::int32_t manifestSize = 0;
    TransferWriteFunction write = nullptr;
    void* writeTarget = nullptr;
    TransferProgressFunction progress = nullptr;
    void* progressTarget = nullptr;
    std::string proxy;        // empty: none
    CURLSH* share = nullptr;  // connections and TLS sessions shared with other transfers
};

// A handle set up for a block transfer: "Downloader" agent, redirects followed, aborted below
// 1 byte/s for 5 s, range start-end unless end lies beyond the manifest size. The caller
// performs it and releases it with curl_easy_cleanup. Null when libcurl cannot make a handle.
CURL* CreateBlockTransfer(const BlockTransferOptions& options);

// A handle set up to fetch a manifest through write/writeTarget, same as a block but without
// range or progress callback and with the "Lavf/55.13.102" agent.
CURL* CreateManifestTransfer(const std::string& url, TransferWriteFunction write, void* writeTarget,
                             const std::string& proxy);

// Performs the transfer, releases the handle and returns libcurl's result (0 = success).
int PerformAndRelease(CURL* transfer);

// Header-only request; the reported content length, or -1 when the request failed or the server
// sent none. curlCode receives libcurl's result. Shares connections through `share` when given.
std::int64_t RequestContentLength(const std::string& url, const std::string& proxy, int& curlCode,
                                  CURLSH* share = nullptr);

// GET with a 2 s limit, no redirects; the body, or "error" when the transfer failed. Shares
// connections through `share` when given.
std::string HttpGetText(const std::string& url, CURLSH* share = nullptr);

}  // namespace norvik
