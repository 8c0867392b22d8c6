#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "download/IDownloader.h"
#include "package/SetupFileHeader.h"
#include "setup/InstallSequence.h"
#include "telemetry/InstallStatistics.h"
#include "text/TextKey.h"
#include "ui/CWndShadow.h"
#include "ui/CommonDlg.h"
#include "ui/DownloadView.h"
#include "ui/InfoViewDlg.h"
#include "ui/SetupAnimation.h"
#include "ui/SetupGeometry.h"
#include "ui/SetupPage.h"
#include "ui/SetupPainter.h"
#include "ui/SetupPictures.h"
#include "ui/SetupWindowState.h"

namespace norvik {

// The system facts the install checks ask for; tests give their own.
struct SetupProbes {
    std::function<bool()> is64BitOs;
    std::function<bool()> isSupportedSystem;
    std::function<std::int64_t(const std::wstring& folder)> freeSpaceMb;
};

// The probes of the machine the setup runs on.
SetupProbes MachineProbes();

// The setup's one window and its controller: the wizard's stage and its changes, the commands
// of the page's controls, the auto-install countdown, the checks before an install, the close
// rules and the window's threads (paint, frames, version text, statistics start, install).
// Message handling runs on the UI thread; the worker threads only touch the state words, the
// controls (each guarded by its own lock) and the window's frame hand-over.
class SetupDlg : public CommonDlg {
  public:
    // Plays an install attempt in place of the real one (tests of the window's own rules).
    using InstallPlay = std::function<void(SetupDlg& window)>;
    // Makes the run's statistics record from its creation values; null for none.
    using StatisticsMaker =
        std::function<std::unique_ptr<InstallStatistics>(const StatisticsCreation& creation)>;

    SetupDlg();
    // Stops the window's threads and waits for them.
    ~SetupDlg() override;
    // Once the window has closed: waits for the threads that end with it (paint, frames, version
    // text) and lets the install and start-report threads run on by themselves while the
    // process ends.
    void ReleaseThreads();

    int OnInitDialog(IWindowHost* window) override;
    int OnMessage(unsigned message, WPARAM wParam, LPARAM lParam) override;
    int OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;
    void OnCreate() override;
    // Every close request: asks first while a download or an unpack runs; then hides the
    // window, sends the close report, waits and ends the dialog. Returns 0.
    virtual int OnClose();
    // The final statistics report with the close record, up to 10 attempts. Returns 0.
    virtual int SendCloseReport();

    // The main button (or the countdown's end): starts an install, ignores a click while one
    // runs, and on the finished page launches the product and closes.
    void OnBtnInstall();
    // Word size, system version, program folder and free space; a refusal shows its box.
    bool CheckInstallTarget();
    void OnCountdownTick();
    // Opens or closes the options area; opening stops the countdown for good.
    void ToggleCustomOptions();
    void OnBtnClose();
    // Lets the user pick the program folder.
    void OnBtnBrower();
    // Shows the controls of a layout variant (0 … 3); any thread.
    void UpdateCtrlStatus(int variant);
    // Runs one install attempt (download, then unpack and registration); on the install thread.
    void DoInstall();

    // Lets the drop shadow follow one message of the window (the main dialog procedure).
    void FollowShadow(IWindowHost* window, unsigned message, WPARAM wParam, LPARAM lParam);

    // Set before the window opens.
    void SetInstallPlay(InstallPlay play) { installPlay_ = std::move(play); }
    void SetProbes(SetupProbes probes) { probes_ = std::move(probes); }
    void SetInfoView(InfoViewDlg* infoView) { infoView_ = infoView; }
    // The record posts to this build's statistics service unless a maker says otherwise.
    void SetStatisticsMaker(StatisticsMaker maker) { statisticsMaker_ = std::move(maker); }
    // The pause between the close report and the end of the dialog (5 s).
    void SetCloseDelay(std::chrono::milliseconds delay) { closeDelay_ = delay; }

    SetupWindowState& State() { return state_; }
    // The run's statistics record; null when there is none. Made by OnInitDialog.
    InstallStatistics* Statistics() const { return statsRecord_.get(); }
    SetupPage* Page() { return page_.get(); }
    SetupFileHeader& ProductRecord() { return productRecord_; }
    // The install sequence, whose sources tests set before the window opens.
    InstallSequence& Installer() { return installer_; }
    // The "source" tag of string resource 1501, read when the window opened.
    const std::string& SourceTag() const { return sourceTag_; }
    std::int32_t OptionFlags() const { return optionFlags_; }
    std::wstring InstallDir() const;
    void SetInstallDir(const std::wstring& folder);
    // The current attempt's downloader; the download view reads it from the paint thread.
    std::shared_ptr<IDownloader> Downloader() const;
    void SetDownloader(std::shared_ptr<IDownloader> downloader);
    void SetVersionText(const std::wstring& text);
    bool IsAnimationStarted() const { return animation_ != nullptr && animation_->IsStarted(); }

    // The close record's flags and the download-ended flag the close rules read.
    std::atomic<bool> downloadEnded{false};
    std::atomic<bool> autoStarted{false};
    std::atomic<bool> launched{false};
    std::atomic<bool> folderKept{false};
    std::atomic<bool> joinFlag{true};
    std::atomic<bool> desktopFlag{true};

  private:
    void PrepareProductRecord();
    SetupPageFacts ProposePage();
    std::wstring ProposedInstallDir() const;
    void StartThreads();
    void RunPaintThread();
    void MakeStatisticsRecord();
    void CollapseOptionsArea();
    void SetWindowHeight(int designHeight);
    void StartInstallThread();
    void LaunchProductAndClose();
    void ToggleCheck(CheckButtonCtrlEx* box, std::atomic<bool>* follower);
    bool Refuse(const std::wstring& title, TextKey text);
    void OpenLink(const std::string& address);
    DownloadViewLinks MakeDownloadViewLinks();

    SetupWindowState state_;
    SetupProbes probes_;
    InstallPlay installPlay_;
    InfoViewDlg* infoView_ = nullptr;
    StatisticsMaker statisticsMaker_;
    std::unique_ptr<InstallStatistics> statsRecord_;
    std::chrono::milliseconds closeDelay_{5000};
    CWndShadow shadow_;

    SetupPictures pictures_;
    SetupGeometry geometry_;
    std::unique_ptr<SetupPage> page_;
    std::unique_ptr<SetupAnimation> animation_;
    std::unique_ptr<DownloadView> downloadView_;
    std::unique_ptr<SetupPainter> painter_;

    SetupFileHeader productRecord_;
    std::atomic<std::int32_t> optionFlags_{-1};
    mutable std::mutex textsLock_;  // guards installDir_
    std::wstring installDir_;
    // Declared before the downloader, so it outlives it: a downloader reports to it until gone.
    InstallSequence installer_{*this};
    std::shared_ptr<IDownloader> downloader_;  // atomic access only
    std::string whatsNewUrl_;
    std::string sourceTag_;
    int countdown_ = 30;
    bool askingToClose_ = false;

    std::thread paintThread_;
    std::thread versionThread_;
    std::thread statisticsThread_;
    std::thread installThread_;
};

}  // namespace norvik
