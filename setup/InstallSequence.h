#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "download/IDownloader.h"
#include "setup/IInstallObserver.h"
#include "setup/IMachineSteps.h"
#include "setup/InstallRequest.h"

namespace norvik {

// What the install reads beyond this program; tests give their own.
struct InstallSources {
    // The download manifest for the product's word size; false when there is none.
    std::function<bool(bool isX64, std::string& manifest)> readManifest;
    // Makes each attempt's downloader; false when none could be made.
    std::function<bool(std::unique_ptr<IDownloader>& made)> makeDownloader;
    // The steps that change the machine: done by this process, or asked of the root helper.
    std::shared_ptr<IMachineSteps> machineSteps;
};

// The embedded manifest (resource XML 502 for the 64-bit product, else 501) and the download
// engine; the machine steps done by this process, over every process of the machine.
InstallSources EmbeddedInstallSources();
// The embedded manifest for the product's word size; false when there is none.
bool ReadEmbeddedManifest(bool isX64, std::string& manifest);

// The sequence's pauses; tests shorten them.
struct InstallPacing {
    std::chrono::milliseconds poll{1000};           // between looks at a running download
    std::chrono::milliseconds afterDownload{2000};  // once the download has ended
    std::chrono::milliseconds beforeInstall{1000};  // before the install phase starts
    std::chrono::milliseconds firstRunStep{100};    // the first run's wait: 102 steps at most
};

// What the attempts found out, for the statistics and for tests.
struct InstallResults {
    bool installClicked = false;
    bool downloadOk = false;
    bool unpackOk = false;
    bool finishPageShown = false;
    int downloadErrorCode = 0;
    std::string downloadErrorText;
    std::string installId;
    std::int32_t downloadSeconds = 0;
};

// The work behind the main button: the download phase and, once a download has succeeded, the
// install phase (program folder, unpack, shortcuts, finish page, the product's first run,
// registration). It knows no window: it tells an observer where it stands, and the observer
// draws. One attempt runs at a time, on the thread that calls DoInstall.
class InstallSequence {
  public:
    explicit InstallSequence(IInstallObserver& observer,
                             InstallSources sources = EmbeddedInstallSources(),
                             InstallPacing pacing = InstallPacing{});
    // Waits for the threads that destroy old downloaders.
    ~InstallSequence();
    InstallSequence(const InstallSequence&) = delete;
    InstallSequence& operator=(const InstallSequence&) = delete;

    // One attempt: downloads while no setup file has been downloaded yet, then installs it.
    void DoInstall(const InstallRequest& request);
    // The running attempt's downloader, for the download view on any thread; null between
    // downloads.
    std::shared_ptr<IDownloader> Downloader() const;
    // A copy of what the attempts found out so far.
    InstallResults Results() const;

  private:
    void RunDownloadPhase(const InstallRequest& request);
    void RunInstallPhase(const InstallRequest& request);
    // Destroys an old downloader (and the manifest text it reads) on a thread of its own.
    void DisposeDownloader(std::shared_ptr<IDownloader> downloader,
                           std::shared_ptr<const std::string> manifest);
    void RecordDownloadResult(const InstallRequest& request, IDownloader& downloader,
                              DownloadState state);
    // Hands the downloaded setup file to the machine steps by descriptor; the product record
    // then holds the header of the copy they took.
    void TakeSetupFile(SetupFileHeader& productRecord);
    void EndFailedUnpack(const InstallRequest& request, const UnpackOutcome& outcome);
    void CreateShortcutsAndRefresh(const std::wstring& programFolder, bool isX64,
                                   bool desktopShortcut);
    // The downloader's notifications: 3 progress (done, total), 4 failed, 5 finished (extra 1:
    // nothing had to be downloaded). Returns 1.
    int OnDownloadProgress(int kind, int value, int extra);
    // The unpack's reports: 0 started, 1 finished, 2 failed, 3 per mille, 100 percent.
    // Returns 1.
    int OnUnpackProgress(std::int32_t kind, std::int32_t value, std::int32_t extra);
    void UpdateResults(const std::function<void(InstallResults&)>& change);

    IInstallObserver& observer_;
    InstallSources sources_;
    InstallPacing pacing_;
    mutable std::mutex resultsLock_;
    InstallResults results_;                       // under resultsLock_
    std::shared_ptr<IDownloader> downloader_;      // atomic access only
    std::wstring packagePath_;                     // attempt thread only
    std::shared_ptr<const std::string> manifest_;  // attempt thread only
    std::atomic<bool> downloadEnded_{false};       // the downloader's threads, the attempt's
    std::atomic<bool> noDownloadNeeded_{false};    // the downloader's threads, the attempt's
    std::vector<std::thread> disposers_;           // attempt thread only
};

}  // namespace norvik
