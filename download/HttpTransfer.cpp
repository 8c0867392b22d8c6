#include "download/HttpTransfer.h"

#include <cstdio>
#include <memory>

#include "norvik/DeploymentSettings.h"
#include "platform/FileChecks.h"

namespace norvik {
namespace {

constexpr long kBlockTimeoutSeconds = 20000;
constexpr long kLowSpeedLimit = 1;
constexpr long kLowSpeedSeconds = 5;
constexpr long kTextQueryTimeoutSeconds = 2;
constexpr char kBlockAgent[] = "Downloader";
constexpr char kMediaAgent[] = "Lavf/55.13.102";

struct EasyDeleter {
    void operator()(CURL* transfer) const { curl_easy_cleanup(transfer); }
};
struct MimeDeleter {
    void operator()(curl_mime* form) const { curl_mime_free(form); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using MimeForm = std::unique_ptr<curl_mime, MimeDeleter>;

EasyHandle NewHandle(const std::string& url) {
    InitialiseTransferLibrary();
    EasyHandle transfer(curl_easy_init());
    if (transfer) {
        curl_easy_setopt(transfer.get(), CURLOPT_URL, url.c_str());
        // Peers are checked against the system's authorities (plus a test build's own CA).
        curl_easy_setopt(transfer.get(), CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(transfer.get(), CURLOPT_SSL_VERIFYHOST, 2L);
        if (kCaBundle[0] != '\0') {
            curl_easy_setopt(transfer.get(), CURLOPT_CAINFO, kCaBundle);
        }
    }
    return transfer;
}

void ApplyShare(CURL* transfer, CURLSH* share) {
    if (share != nullptr) {
        curl_easy_setopt(transfer, CURLOPT_SHARE, share);
    }
}

void ApplyProxy(CURL* transfer, const std::string& proxy) {
    if (!proxy.empty()) {
        curl_easy_setopt(transfer, CURLOPT_PROXY, proxy.c_str());
        curl_easy_setopt(transfer, CURLOPT_PROXYTYPE, static_cast<long>(CURLPROXY_HTTP));
    }
}

// A handle for a block or a manifest: the body through write, aborted below 1 byte/s for 5 s,
// redirects followed.
EasyHandle NewFileTransfer(const std::string& url, TransferWriteFunction write, void* writeTarget,
                           const char* agent, const std::string& proxy) {
    EasyHandle transfer = NewHandle(url);
    if (transfer) {
        CURL* handle = transfer.get();
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, write);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, writeTarget);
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
    return size * count;
}

std::size_t AppendToText(char* data, std::size_t size, std::size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

void CollectInto(CURL* transfer, std::string& response) {
    curl_easy_setopt(transfer, CURLOPT_WRITEFUNCTION, &AppendToText);
    curl_easy_setopt(transfer, CURLOPT_WRITEDATA, &response);
}

bool AddTextPart(curl_mime* form, const char* name, const std::string& value) {
    curl_mimepart* part = curl_mime_addpart(form);
    return part != nullptr && curl_mime_name(part, name) == CURLE_OK &&
           curl_mime_data(part, value.data(), value.size()) == CURLE_OK;
}

bool AddFilePartIfPresent(curl_mime* form, const char* name, const std::string& path) {
    if (!IsRegularFile(path)) {
        return true;
    }
    curl_mimepart* part = curl_mime_addpart(form);
    return part != nullptr && curl_mime_name(part, name) == CURLE_OK &&
           curl_mime_filedata(part, path.c_str()) == CURLE_OK;
}

int PostForm(CURL* transfer, curl_mime* form, std::string& response) {
    curl_easy_setopt(transfer, CURLOPT_POST, 1L);  // before the form, which sets the body kind
    curl_easy_setopt(transfer, CURLOPT_MIMEPOST, form);
    CollectInto(transfer, response);
    curl_easy_setopt(transfer, CURLOPT_NOSIGNAL, 1L);
    return curl_easy_perform(transfer);
}

}  // namespace

void InitialiseTransferLibrary() {
    static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
    (void)initialised;
}

CURL* CreateBlockTransfer(const BlockTransferOptions& options) {
    EasyHandle transfer = NewFileTransfer(options.url, options.write, options.writeTarget,
                                          kBlockAgent, options.proxy);
    if (!transfer) {
        return nullptr;
    }
    CURL* handle = transfer.get();
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, options.progress);
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, options.progressTarget);
    if (options.end <= options.manifestSize) {
        char range[64];
        std::snprintf(range, sizeof(range), "%d-%d", options.start, options.end);
        curl_easy_setopt(handle, CURLOPT_RANGE, range);  // libcurl keeps its own copy
    }
    ApplyShare(handle, options.share);
    return transfer.release();
}

CURL* CreateManifestTransfer(const std::string& url, TransferWriteFunction write, void* writeTarget,
                             const std::string& proxy) {
    EasyHandle transfer = NewFileTransfer(url, write, writeTarget, kMediaAgent, proxy);
    if (transfer) {
        curl_easy_setopt(transfer.get(), CURLOPT_NOPROGRESS, 1L);
    }
    return transfer.release();
}

int PerformAndRelease(CURL* transfer) {
    if (transfer == nullptr) {
        return CURLE_FAILED_INIT;
    }
    EasyHandle owned(transfer);
    return curl_easy_perform(owned.get());
}

std::int64_t RequestContentLength(const std::string& url, const std::string& proxy, int& curlCode,
                                  CURLSH* share) {
    EasyHandle transfer = NewHandle(url);
    if (!transfer) {
        curlCode = CURLE_FAILED_INIT;
        return -1;
    }
    CURL* handle = transfer.get();
    curl_easy_setopt(handle, CURLOPT_HEADER, 1L);
    curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &DiscardBody);
    curl_easy_setopt(handle, CURLOPT_USERAGENT, kMediaAgent);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    ApplyProxy(handle, proxy);
    ApplyShare(handle, share);
    curlCode = curl_easy_perform(handle);
    if (curlCode != CURLE_OK) {
        return -1;
    }
    curl_off_t length = -1;
    if (curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK) {
        return -1;
    }
    return static_cast<std::int64_t>(length);
}

std::string HttpGetText(const std::string& url, CURLSH* share) {
    EasyHandle transfer = NewHandle(url);
    if (!transfer) {
        return "error";
    }
    std::string body;
    curl_easy_setopt(transfer.get(), CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(transfer.get(), CURLOPT_TIMEOUT, kTextQueryTimeoutSeconds);
    CollectInto(transfer.get(), body);
    ApplyShare(transfer.get(), share);
    if (curl_easy_perform(transfer.get()) != CURLE_OK) {
        return "error";
    }
    return body;
}

int PostStatisticsForm(const std::string& url, const std::string& jsonData,
                       const std::string& appId, std::string& response) {
    MimeForm form;  // released after the handle that refers to it
    EasyHandle transfer = NewHandle(url);
    if (transfer) {
        form.reset(curl_mime_init(transfer.get()));
    }
    if (!form || !AddTextPart(form.get(), "json_data", jsonData) ||
        !AddTextPart(form.get(), "app_id", appId)) {
        return CURLE_FAILED_INIT;
    }
    curl_easy_setopt(transfer.get(), CURLOPT_TIMEOUT, kBlockTimeoutSeconds);
    return PostForm(transfer.get(), form.get(), response);
}

int UploadCrashForm(const std::string& url, const std::string& jsonData, const std::string& appId,
                    const std::string& appVersion, const std::string& dumpPath,
                    const std::string& logPath, std::string& response) {
    MimeForm form;  // released after the handle that refers to it
    EasyHandle transfer = NewHandle(url);
    if (transfer) {
        form.reset(curl_mime_init(transfer.get()));
    }
    if (!form || !AddTextPart(form.get(), "json_data", jsonData) ||
        !AddTextPart(form.get(), "app_id", appId) ||
        !AddTextPart(form.get(), "app_version", appVersion) ||
        !AddFilePartIfPresent(form.get(), "crash_dump", dumpPath) ||
        !AddFilePartIfPresent(form.get(), "crash_log", logPath)) {
        return CURLE_FAILED_INIT;
    }
    return PostForm(transfer.get(), form.get(), response);
}

}  // namespace norvik
