#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <string>

namespace norvik {

// libcurl write callback: returns the bytes taken; fewer ends the transfer with a write error.
using TransferWriteFunction = std::size_t (*)(char* data, std::size_t size, std::size_t count,
                                              void* target);
// libcurl header callback, one header line per call: returns the bytes taken; fewer ends the
// transfer with a write error.
using TransferHeaderFunction = std::size_t (*)(char* line, std::size_t size, std::size_t count,
                                               void* target);
// libcurl progress callback: non-zero aborts the transfer.
using TransferProgressFunction = int (*)(void* target, curl_off_t downloadTotal,
                                         curl_off_t downloaded, curl_off_t uploadTotal,
                                         curl_off_t uploaded);

// One ranged block of the setup file from one mirror.
struct BlockTransferOptions {
    std::string url;
    std::uint32_t start = 0;
    std::uint32_t end = 0;  // inclusive
    std::uint32_t manifestSize = 0;
    TransferWriteFunction write = nullptr;
    void* writeTarget = nullptr;
    TransferHeaderFunction header = nullptr;  // null: headers are not looked at
    void* headerTarget = nullptr;
    TransferProgressFunction progress = nullptr;
    void* progressTarget = nullptr;
    std::string proxy;        // empty: none
    CURLSH* share = nullptr;  // connections and TLS sessions shared with other transfers
};

// Whether a block transfer asks for its range: only when its end lies within the manifest size
// (compared unsigned, so an end that wrapped below 0 asks for the whole file instead).
bool AsksForRange(const BlockTransferOptions& options);

// A handle set up for a block transfer: "Downloader" agent, redirects followed, aborted below
// 1 byte/s for 5 s, range start-end when AsksForRange. The caller performs it and releases it
// with curl_easy_cleanup. Null when libcurl cannot make a handle.
CURL* CreateBlockTransfer(const BlockTransferOptions& options);

// A handle set up to fetch a manifest through write/writeTarget, same as a block but without
// range or progress callback, with the "Lavf/55.13.102" agent, and over HTTPS alone: neither the
// address nor a redirect may lead to another scheme.
CURL* CreateManifestTransfer(const std::string& url, TransferWriteFunction write, void* writeTarget,
                             const std::string& proxy);

// Performs the transfer, releases the handle and returns libcurl's result (0 = success).
int PerformAndRelease(CURL* transfer);

// Which schemes a request may use, itself and through redirects.
enum class TransferSchemes { HttpOrHttps, HttpsOnly };

// Header-only request that gives up after 5 s without a connection or 10 s in all; the content
// length of a 200 answer, or -1 when the request failed, the answer was another status or the
// server sent no length. curlCode receives libcurl's result. Shares connections through `share`
// when given.
std::int64_t RequestContentLength(const std::string& url, const std::string& proxy, int& curlCode,
                                  CURLSH* share = nullptr,
                                  TransferSchemes schemes = TransferSchemes::HttpOrHttps);

// GET with a 2 s limit (connection included), no redirects; the body, or "error" when the
// transfer failed. Shares connections through `share` when given.
std::string HttpGetText(const std::string& url, CURLSH* share = nullptr);

}  // namespace norvik
