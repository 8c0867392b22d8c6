#include "download/DownloaderCurl.h"

#include <cstring>

#include "download/ExistingTarget.h"
#include "download/ManifestReader.h"
#include "platform/TextCodec.h"
#include "system/InstallLog.h"

namespace norvik {
namespace {

bool FitsTargetPath(const std::string& path) {
    return ToWide(path).size() <= kMaxTargetPathChars;
}

}  // namespace

bool CreateDownloader(std::unique_ptr<IDownloader>& downloader) {
    try {
        downloader = std::make_unique<DownloaderCurl>();
        return true;
    } catch (const std::exception&) {
        downloader.reset();
        return false;
    }
}

DownloaderCurl::~DownloaderCurl() {
    Stop();
    JoinManifestWorker();
}

HRESULT DownloaderCurl::SetCallback(const DownloadCallback& callback) {
    if (!callback) {
        return E_POINTER;
    }
    run_.notifier.SetCallback(callback);
    return S_OK;
}

HRESULT DownloaderCurl::GetDownloadInfo(DownloadInfoSnapshot& info) {
    std::lock_guard<std::mutex> lock(run_.lock);
    info.targetTransferCount = run_.targetTransferCount;
    info.total = run_.total;
    info.downloaded = run_.downloaded;
    info.items = run_.ranges.Items();
    return S_OK;
}

void DownloaderCurl::EndWithFailure() {
    {
        std::lock_guard<std::mutex> lock(run_.lock);
        run_.running = false;
        if (run_.stopped) {
            return;  // a stopped download reports nothing
        }
        run_.results.state = DownloadFailed;
        run_.notifier.Queue(NotifyFailed, 0, 0);
    }
    run_.notifier.Deliver();
}

HRESULT DownloaderCurl::LoadConfigFromMemory(const char* data, std::size_t length,
                                             const std::string& targetPath) {
    return manifestSource_.StartEmbedded(
        data, length, targetPath, run_.running,
        [this](const char* text, std::size_t size) { return ParseConfig(text, size); },
        [this](DownloadErrorCode code) {
            run_.results.errorCode = code;
            EndWithFailure();
        });
}

HRESULT DownloaderCurl::ParseConfig(const char* data, std::size_t length) {
    std::shared_ptr<IXMLParse> parser;
    HRESULT result = E_INVALIDARG;
    if (CreateXMLParse(parser) != S_OK || ParseManifestText(data, length, *parser) != NoError) {
        run_.results.errorCode = ConfigLoadError;
    } else {
        result = LoadConfig(parser, manifestSource_.TargetPath());
    }
    if (FAILED(result)) {
        EndWithFailure();
    }
    return result;
}

HRESULT DownloaderCurl::LoadConfigFile(const std::wstring& path, const std::string& targetPath) {
    std::shared_ptr<IXMLParse> parser;
    std::string text;
    if (CreateXMLParse(parser) != S_OK || !ReadManifestFile(path, text) ||
        ParseManifestText(text.c_str(), text.size(), *parser) != NoError) {
        run_.results.errorCode = ConfigLoadError;
        return E_INVALIDARG;
    }
    return LoadConfig(parser, targetPath);
}

HRESULT DownloaderCurl::LoadConfig(const std::shared_ptr<IXMLParse>& parser,
                                   const std::string& targetPath) {
    DownloadResults& results = run_.results;
    if (!parser || !FitsTargetPath(targetPath)) {
        results.errorCode = ConfigLoadError;
        return E_INVALIDARG;
    }
    DownloadCfg manifest;
    manifest.targetPath = targetPath;
    const DownloadErrorCode read = ReadManifest(*parser, manifest);
    if (read != NoError) {
        if (read == ConfigLoadVersionError || read == NeedUpdateDownload) {
            results.state = DownloadConfigRefused;
        }
        results.errorCode = read;
        return E_ABORT;
    }

    if (ExistingTargetMatches(targetPath, manifest.size, manifest.wholeFileDigest)) {
        {
            std::lock_guard<std::mutex> lock(run_.lock);
            results.errorCode =
                NoNeedDownload;  // first: a poller may read it once running is cleared
            results.state = DownloadFinished;
            run_.notifier.Queue(NotifyFinished, 0, 1);
            run_.running = false;
        }
        run_.notifier.Deliver();
        return S_OK;
    }
    return BeginDownload(manifest);
}

HRESULT DownloaderCurl::DownloadConfig(const std::string& manifestUrl,
                                       const std::string& targetPath) {
    return manifestSource_.StartFetch(
        manifestUrl, targetPath, run_.running, run_.proxy, run_.share.Handle(),
        [this](const std::wstring& path, const std::string& target) {
            return LoadConfigFile(path, target);
        },
        [this](DownloadErrorCode code) {
            run_.results.errorCode = code;
            EndWithFailure();
        });
}

HRESULT DownloaderCurl::Stop() {
    {
        std::lock_guard<std::mutex> lock(run_.lock);
        run_.stopped = true;
        run_.running = false;
        run_.target.Close();
        run_.ranges.StopAll();
        run_.total = 0;
        run_.downloaded = 0;
    }
    run_.runningEnded.notify_all();
    return S_OK;
}

HRESULT DownloaderCurl::BeginDownload(const DownloadCfg& manifest) {
    run_.manifest = manifest;
    {
        std::lock_guard<std::mutex> lock(run_.lock);
        run_.total = static_cast<std::uint32_t>(manifest.size);
    }
    if (run_.mirrors.CheckDownload(run_.manifest, run_.proxy.Get(), run_.share.Handle()) != S_OK) {
        LogLine("Error : BeginDownload (CheckDownload(siItem) != S_OK).\n");
        run_.results.errorCode = DownloadCheckUrlError;
        return E_FAIL;
    }
    {
        std::lock_guard<std::mutex> lock(run_.lock);
        if (run_.stopped) {
            return E_ABORT;
        }
        TargetFile& target = run_.target;
        target.Close();
        run_.downloaded = 0;
        run_.total = static_cast<std::uint32_t>(run_.manifest.size);
        int openError = target.Open(run_.manifest.targetPath);
        LogLine("Download_BeginDownload : OpenFile(%d), FileSize(%d), Mutex(%d), File(%s).\n",
                target.Descriptor(), run_.manifest.size, 1, run_.manifest.targetPath.c_str());
        if (openError == 0) {
            openError = target.Reserve(run_.total);
        }
        if (openError != 0) {
            // Transfers into no file, or into one the disk cannot hold, would never end well.
            LogLine("Download_BeginDownload : cannot write the target file, error(%d) %s.\n",
                    openError, std::strerror(openError));
            run_.results.errorCode = DownloadExeError;
            target.Close();
            return E_FAIL;
        }
        if (!target.MapImage(run_.total)) {
            run_.results.errorCode = DownloadMallocError;
            target.Close();
            return E_POINTER;
        }
        const int kept = target.KeepMatchingBlocks(run_.manifest.blockDigests);
        if (kept >= 0) {
            const auto blocks = static_cast<int>(
                (std::uint64_t{run_.total} + kManifestBlockSize - 1) / kManifestBlockSize);
            LogLine("Download_Resume : %d block(s) kept from the partial file, %d to fetch.\n",
                    kept, blocks - kept);
        }
    }
    return transfers_.InitDownload();
}

}  // namespace norvik
