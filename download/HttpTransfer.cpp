/*
 * Builds and runs the downloader's libcurl easy handles: ranged block transfers, manifest fetches,
 * header-only length probes and short text queries. Block and manifest handles share
 * NewFileTransfer's base setup. Each handle is made by NewEasyHandle and held in an EasyHandle, so
 * it is cleaned up on every early return until it is performed here or released to the caller.
 * Proxy, connection sharing and the HTTPS-only rule are applied through ApplyProxy, ApplyShare and
 * KeepToHttps.
 */
#include "download/HttpTransfer.h"

#include <cinttypes>
#include <cstdio>

#include "net/EasyHandle.h"

namespace norvik {
namespace {

// Overall limit for a block; stalls are caught sooner by the low-speed limit below.
constexpr long kBlockTimeoutSeconds = 20000;
constexpr long kLowSpeedLimit = 1;
constexpr long kLowSpeedSeconds = 5;
constexpr long kTextQueryTimeoutSeconds = 2;
constexpr long kLengthConnectTimeoutSeconds = 5;
constexpr long kLengthTimeoutSeconds = 10;
constexpr long kHttpOk = 200;
constexpr char kBlockAgent[] = "Downloader";
constexpr char kMediaAgent[] = "Lavf/55.13.102";

// A handle for a block or a manifest: the body through write, aborted below 1 byte/s for 5 s,
// redirects followed.
EasyHandle NewFileTransfer(const std::string& url, TransferWriteFunction write, void* writeTarget,
                           const char* agent, const std::string& proxy) {
    EasyHandle transfer = NewEasyHandle(url);
    // A null handle is returned as it is; callers check it.
    if (transfer) {
        CURL* handle = transfer.get();
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, write);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, writeTarget);
        // Without signals, libcurl's timeouts work safely among the download's threads.
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedLimit);
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
        curl_easy_setopt(handle, CURLOPT_TIMEOUT, kBlockTimeoutSeconds);
        curl_easy_setopt(handle, CURLOPT_USERAGENT, agent);
        curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
        ApplyProxy(handle, proxy);
    }
    return transfer;
}

std::size_t DiscardBody(char*, std::size_t size, std::size_t count, void*) {
    // Taking every byte keeps libcurl from treating the discarded body as a write error.
    return size * count;
}

}  // namespace

bool AsksForRange(const BlockTransferOptions& options) {
    return options.end <= options.manifestSize;
}

CURL* CreateBlockTransfer(const BlockTransferOptions& options) {
    EasyHandle transfer = NewFileTransfer(options.url, options.write, options.writeTarget,
                                          kBlockAgent, options.proxy);
    if (!transfer) {
        return nullptr;
    }
    CURL* handle = transfer.get();
    // Progress must be enabled for the transfer-info callback to run at all; that callback is how
    // Stop reaches a stalled transfer.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, options.progress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, options.progressTarget);
    if (options.header != nullptr) {
        curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, options.header);
        curl_easy_setopt(handle, CURLOPT_HEADERDATA, options.headerTarget);
    }
    if (AsksForRange(options)) {
        char range[64];
        // Start 0 and end 1023 give "0-1023", the first 1024 bytes, since HTTP ranges are
        // inclusive.
        std::snprintf(range, sizeof(range), "%" PRIu32 "-%" PRIu32, options.start, options.end);
        curl_easy_setopt(handle, CURLOPT_RANGE, range);  // libcurl keeps its own copy
    }
    ApplyShare(handle, options.share);
    // The caller now owns the handle.
    return transfer.release();
}

CURL* CreateManifestTransfer(const std::string& url, TransferWriteFunction write, void* writeTarget,
                             const std::string& proxy) {
    EasyHandle transfer = NewFileTransfer(url, write, writeTarget, kMediaAgent, proxy);
    if (transfer) {
        // No progress callback is set for manifests, so progress reporting stays off.
        curl_easy_setopt(transfer.get(), CURLOPT_NOPROGRESS, 1L);
        KeepToHttps(transfer.get());
    }
    return transfer.release();
}

int PerformAndRelease(CURL* transfer) {
    if (transfer == nullptr) {
        return CURLE_FAILED_INIT;
    }
    // EasyHandle takes ownership, so the handle is cleaned up whether the perform succeeds or
    // fails.
    EasyHandle owned(transfer);
    return curl_easy_perform(owned.get());
}

std::int64_t RequestContentLength(const std::string& url, const std::string& proxy, int& curlCode,
                                  CURLSH* share, TransferSchemes schemes) {
    EasyHandle transfer = NewEasyHandle(url);
    if (!transfer) {
        curlCode = CURLE_FAILED_INIT;
        return -1;
    }
    CURL* handle = transfer.get();
    // Headers only: no body is asked for, and any that arrives is discarded.
    curl_easy_setopt(handle, CURLOPT_HEADER, 1L);
    curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &DiscardBody);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, kMediaAgent);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    // A mirror that takes the request and never answers must not hold the mirror check; with
    // time-outs, signals would be unsafe among the download's threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kLengthConnectTimeoutSeconds);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, kLengthTimeoutSeconds);
    if (schemes == TransferSchemes::HttpsOnly) {
        KeepToHttps(handle);
    }
    ApplyProxy(handle, proxy);
    ApplyShare(handle, share);
    curlCode = curl_easy_perform(handle);
    if (curlCode != CURLE_OK) {
        return -1;
    }
    long status = 0;
    curl_off_t length = -1;
    // Asked only after a successful perform. libcurl reports an unknown length as -1, which is
    // returned unchanged.
    if (curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK ||
        status != kHttpOk ||
        curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) {
        return -1;
    }
    return static_cast<std::int64_t>(length);
}

std::string HttpGetText(const std::string& url, CURLSH* share) {
    EasyHandle transfer = NewEasyHandle(url);
    if (!transfer) {
        // A handle that cannot be made gives the same text as a failed transfer.
        return "error";
    }
    std::string body;
    curl_easy_setopt(transfer.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(transfer.get(), CURLOPT_CONNECTTIMEOUT, kTextQueryTimeoutSeconds);
    curl_easy_setopt(transfer.get(), CURLOPT_TIMEOUT, kTextQueryTimeoutSeconds);
    // Points the write callback at body, which lives until this function returns, after the
    // perform.
    CollectBodyInto(transfer.get(), body);
    ApplyShare(transfer.get(), share);
    if (curl_easy_perform(transfer.get()) != CURLE_OK) {
        return "error";
    }
    return body;
}

}  // namespace norvik
