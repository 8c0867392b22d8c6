#pragma once

#include <curl/curl.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "download/DownloadTypes.h"
#include "platform/SharedText.h"
#include "platform/StatusCodes.h"

namespace norvik {

// Where a download's manifest comes from: text the caller hands over (the manifest embedded in
// the program) or a file fetched over HTTPS beside the target. Runs the downloader's one manifest
// worker, which hands the manifest to the downloader's loaders.
class ManifestSource {
  public:
    // Parses manifest text and begins the download; the result says whether it did.
    using TextLoader = std::function<HRESULT(const char* data, std::size_t length)>;
    // Reads the fetched manifest file and begins the download for the target path.
    using FileLoader = std::function<HRESULT(const std::wstring& path, const std::string& target)>;
    // Ends the download as failed with this code.
    using Failure = std::function<void(DownloadErrorCode code)>;

    // Waits for the worker.
    ~ManifestSource() { Join(); }

    // Keeps the target path, sets running and starts the worker on the NUL-terminated text (kept
    // alive by the caller): S_OK, or E_FAIL when a manifest was taken on before or no thread
    // could start (running cleared again).
    HRESULT StartEmbedded(const char* data, std::size_t length, const std::string& targetPath,
                          std::atomic<bool>& running, TextLoader parse, Failure fail);
    // Refuses an address that is not HTTPS or longer than 519 characters, or a manifest path
    // (targetPath + ".cfg") over 259 characters, with E_INVALIDARG; opens the manifest file
    // (E_INVALIDARG when it cannot be written), sets running and starts the fetch: three
    // attempts, each through proxy as it stands then, sharing connections through share.
    HRESULT StartFetch(const std::string& url, const std::string& targetPath,
                       std::atomic<bool>& running, const SharedText& proxy, CURLSH* share,
                       FileLoader load, Failure fail);
    // The target path of the manifest taken on.
    const std::string& TargetPath() const { return targetPath_; }
    // Waits until the worker has ended.
    void Join();

  private:
    // The manifest being fetched: where its bytes go.
    struct ManifestTransfer {
        std::FILE* file = nullptr;
        int id = 0;
        std::int64_t end = -1;  // the length the mirror reported
    };

    void RunFetch(const SharedText& proxy, CURLSH* share, FileLoader load, Failure fail);
    bool OpenManifestFile();
    // Closes the fetched file and loads it (E_POINTER without a file, E_FAIL when it is missing).
    HRESULT OnConfigDownloaded(const FileLoader& load);
    static std::size_t WriteManifestBytes(char* data, std::size_t size, std::size_t count,
                                          void* target);

    std::thread worker_;
    ManifestTransfer transfer_;
    std::string url_;
    std::string filePath_;
    std::string targetPath_;
};

}  // namespace norvik
