#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "download/IDownloader.h"
#include "platform/SharedText.h"
#include "system/RunningProductGuard.h"

namespace norvik {

class SetupDlg;

// What the install reads beyond this program; tests give their own.
struct InstallSources {
    // The download manifest for the product's word size; false when there is none.
    std::function<bool(bool isX64, std::string& manifest)> readManifest;
    // The processes the running-product guard ends and the first run's wait looks for.
    RunningProductGuard::ProcessSource processes;
};

// The embedded manifest (resource XML 502 for the 64-bit product, else 501) and every process
// of the machine.
InstallSources EmbeddedInstallSources();

// The sequence's pauses; tests shorten them.
struct InstallPacing {
    std::chrono::milliseconds poll{1000};           // between looks at a running download
    std::chrono::milliseconds afterDownload{2000};  // once the download has ended
    std::chrono::milliseconds beforeInstall{1000};  // before the install phase starts
    std::chrono::milliseconds firstRunStep{100};    // the first run's wait: 102 steps at most
};

// What an install attempt found out, kept for the statistics and the window.
struct InstallResults {
    std::atomic<bool> installClicked{false};
    std::atomic<bool> downloadOk{false};
    std::atomic<bool> unpackOk{false};
    std::atomic<bool> finishPageShown{false};
    std::atomic<int> downloadErrorCode{0};
    SharedText downloadErrorText;
    SharedText installId;
    std::atomic<std::int32_t> downloadSeconds{0};
};

// The work behind the main button, on the window's install thread: the download phase and, once
// a download has succeeded, the install phase (program folder, unpack, shortcuts, finish page,
// the product's first run, registration). Its two progress receivers run on the downloader's and
// the unpack's threads and only store into the window's state words (the unpack's failure box
// aside, which holds its thread until dismissed).
class InstallSequence {
  public:
    explicit InstallSequence(SetupDlg& window);
    // Waits for the threads that destroy old downloaders.
    ~InstallSequence();
    InstallSequence(const InstallSequence&) = delete;
    InstallSequence& operator=(const InstallSequence&) = delete;

    // Set before the window opens.
    void SetSources(InstallSources sources) { sources_ = std::move(sources); }
    void SetPacing(const InstallPacing& pacing) { pacing_ = pacing; }

    // One attempt: downloads while no setup file has been downloaded yet, else installs it.
    void DoInstall();
    // The downloader's notifications: 3 progress (done, total), 4 failed, 5 finished (extra 1:
    // nothing had to be downloaded). Returns 1.
    int OnDownloadProgress(int kind, int value, int extra);
    // The unpack's reports: 0 started, 1 finished, 2 failed, 3 per mille, 100 percent.
    // Returns 1.
    int OnUnpackProgress(std::int32_t kind, std::int32_t value, std::int32_t extra);

    const InstallResults& Results() const { return results_; }

  private:
    void DownloadPhase();
    void InstallPhase();
    // Destroys an old downloader (and the manifest text it reads) on a thread of its own.
    void DisposeDownloader(std::shared_ptr<IDownloader> downloader,
                           std::shared_ptr<const std::string> manifest);
    void RecordDownloadResult(IDownloader& downloader, DownloadState state);
    void CreateShortcutsAndRefresh(const std::wstring& programFolder, bool isX64);
    void RunMainExecutableOnce(const std::wstring& programFolder, bool isX64, bool isNew);
    void EndFailedUnpack(std::int32_t result);

    SetupDlg& window_;
    InstallSources sources_;
    InstallPacing pacing_;
    InstallResults results_;
    std::wstring packagePath_;                     // install thread only
    std::shared_ptr<const std::string> manifest_;  // the current downloader's manifest text
    std::atomic<bool> noDownloadNeeded_{false};
    std::vector<std::thread> disposers_;  // install thread only
};

}  // namespace norvik
