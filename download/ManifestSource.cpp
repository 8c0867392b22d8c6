/*
 * Runs a downloader's single manifest worker. StartEmbedded hands caller-kept text to a thread
 * that calls the text loader. StartFetch checks the address and path, opens targetPath plus .cfg
 * for writing and starts RunFetch. RunFetch fetches the manifest over HTTPS up to three times into
 * that file and hands each finished file to the file loader. The thread, the transfer state and
 * the paths are members, so the object must outlive the worker, which the destructor joins.
 */
#include "download/ManifestSource.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <system_error>

#include "download/DownloadCfg.h"
#include "download/HttpTransfer.h"
#include "download/MirrorProbes.h"
#include "net/EasyHandle.h"
#include "platform/TextCodec.h"
#include "platform/files/FileAccess.h"
#include "platform/files/FileChecks.h"
#include "system/InstallLog.h"

namespace norvik {
namespace {

constexpr int kManifestFetchAttempts = 3;
constexpr std::size_t kMaxManifestUrlChars = 519;
constexpr char kManifestSuffix[] = ".cfg";

std::uint32_t CurrentThreadNumber() {
    return static_cast<std::uint32_t>(syscall(SYS_gettid));
}

}  // namespace

void ManifestSource::Join() {
    if (worker_.joinable()) {
        worker_.join();
    }
}

HRESULT ManifestSource::StartEmbedded(const char* data, std::size_t length,
                                      const std::string& targetPath, std::atomic<bool>& running,
                                      TextLoader parse, Failure fail) {
    // A worker that has ended but has not been joined still counts as taken.
    if (worker_.joinable()) {
        return E_FAIL;  // one manifest per downloader
    }
    targetPath_ = targetPath;
    running = true;
    try {
        // Captures the text pointer, not a copy. A failed parse is only logged here; fail is
        // called only when there is no text.
        worker_ = std::thread([data, length, parse = std::move(parse), fail = std::move(fail)] {
            if (data == nullptr) {
                LogLine("Download_Thread_Download_Cfg : error.\n");
                fail(ConfigLoadError);
                return;
            }
            if (parse(data, length) == S_OK) {
                LogLine("Download_Thread_Download_Cfg : succeed.\n");
            } else {
                LogLine("Download_Thread_Download_Cfg : failed.\n");
            }
        });
    } catch (const std::system_error&) {
        running = false;
        return E_FAIL;
    }
    return S_OK;
}

HRESULT ManifestSource::StartFetch(const std::string& url, const std::string& targetPath,
                                   std::atomic<bool>& running, const SharedText& proxy,
                                   CURLSH* share, FileLoader load, Failure fail) {
    const std::string manifestFilePath = targetPath + kManifestSuffix;
    // These checks run before the busy check, so a bad address gets E_INVALIDARG even while a
    // worker runs.
    if (url.size() > kMaxManifestUrlChars ||
        ToWide(manifestFilePath).size() > kMaxTargetPathChars) {
        return E_INVALIDARG;
    }
    // The manifest names the mirrors and the digests everything is checked by: it comes over
    // HTTPS or not at all.
    if (!IsHttpsUrl(url)) {
        LogLine("Download_DownloadConfig : refused, the manifest address is not https.\n");
        return E_INVALIDARG;
    }
    if (worker_.joinable()) {
        return E_FAIL;  // one manifest per downloader
    }
    transfer_ = ManifestTransfer{};
    url_ = url;
    filePath_ = manifestFilePath;
    targetPath_ = targetPath;
    if (!OpenManifestFile()) {
        return E_INVALIDARG;
    }
    running = true;
    try {
        // The thread keeps this and a reference to proxy, so both must stay alive until the worker
        // ends.
        worker_ = std::thread(&ManifestSource::RunFetch, this, std::cref(proxy), share,
                              std::move(load), std::move(fail));
    } catch (const std::system_error&) {
        running = false;
        std::fclose(transfer_.file);
        transfer_.file = nullptr;
        return E_FAIL;
    }
    return S_OK;
}

bool ManifestSource::OpenManifestFile() {
    transfer_.file = OpenStreamForWriting(filePath_, WriteMode::Truncate);
    return transfer_.file != nullptr;
}

std::size_t ManifestSource::WriteManifestBytes(char* data, std::size_t size, std::size_t count,
                                               void* target) {
    auto* transfer = static_cast<ManifestTransfer*>(target);
    if (transfer == nullptr || transfer->file == nullptr) {
        return 0;
    }
    // Serves as the libcurl write callback. Returning fewer bytes than size * count, as happens
    // with no open file, makes libcurl abort the transfer.
    return std::fwrite(data, 1, size * count, transfer->file);
}

// Each attempt fetches the manifest afresh into a truncated file; the download fails (once)
// only when every attempt has failed.
void ManifestSource::RunFetch(const SharedText& proxy, CURLSH* share, FileLoader load,
                              Failure fail) {
    LogLine("Download_BeginDownload : Download link id(%d) thread(%d).\n", transfer_.id,
            static_cast<int>(CurrentThreadNumber()));
    // Asks for the reported length first, through an HTTPS-only probe; the value is kept in the
    // transfer state.
    transfer_.end = MirrorProbes(nullptr, proxy.Get(), share, TransferSchemes::HttpsOnly)
                        .GetDownloadFileLenth(url_);
    for (int attempt = 0; attempt < kManifestFetchAttempts; ++attempt) {
        // The first attempt writes to the file StartFetch opened. OnConfigDownloaded closes it
        // each time, so later attempts truncate and reopen it, and an attempt that cannot reopen
        // it still counts.
        if (attempt > 0 && !OpenManifestFile()) {
            LogLine("Download_Thread_Download_Cfg : failed.\n");
            continue;
        }
        // The transfer's own result is not checked; whether the loader accepts the file decides
        // success.
        PerformAndRelease(
            CreateManifestTransfer(url_, &WriteManifestBytes, &transfer_, proxy.Get()));
        if (OnConfigDownloaded(load) == S_OK) {
            LogLine("Download_Thread_Download_Cfg : succeed.\n");
            return;
        }
        LogLine("Download_Thread_Download_Cfg : failed.\n");
    }
    LogLine("Download_Thread_Download_Cfg : error.\n");
    fail(ConfigDownloadError);
}

HRESULT ManifestSource::OnConfigDownloaded(const FileLoader& load) {
    if (transfer_.file == nullptr) {
        return E_POINTER;
    }
    std::fclose(transfer_.file);
    transfer_.file = nullptr;
    // A missing file, or one that is not a regular file, fails the attempt before the loader sees
    // it.
    if (!IsRegularFile(filePath_)) {
        return E_FAIL;
    }
    return load(ToWide(filePath_), targetPath_);
}

}  // namespace norvik
