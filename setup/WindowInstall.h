#pragma once

#include <functional>
#include <memory>
#include <thread>

#include "setup/IInstallObserver.h"
#include "setup/InstallSequence.h"
#include "ui/CommonDlg.h"
#include "ui/SetupScreen.h"
#include "ui/SetupWindowState.h"

namespace norvik {

// Plays an install attempt in place of the real one, telling observer what it likes (tests of
// the window's own rules).
using InstallPlay = std::function<void(IInstallObserver& observer)>;

// The setup window's install attempts: each runs on an install thread of its own, and whatever
// an attempt tells is carried to the UI thread, where it changes the window's state and layout.
class WindowInstall final : public IInstallObserver {
  public:
    // play, when given, replaces the install sequence.
    WindowInstall(CommonDlg& window, SharedSetupState& state, SetupScreen& screen,
                  InstallSources sources, InstallPacing pacing, InstallPlay play);
    // Waits for the install thread.
    ~WindowInstall() override;
    WindowInstall(const WindowInstall&) = delete;
    WindowInstall& operator=(const WindowInstall&) = delete;

    // Starts an attempt with request on a new install thread, once the last one has returned.
    void Start(const InstallRequest& request);
    // Lets a running attempt go on by itself while the process ends.
    void Release();
    // The running attempt's downloader; null between downloads. Any thread.
    std::shared_ptr<IDownloader> Downloader() const;
    // What the attempts found out so far. Any thread.
    InstallResults Results() const;
    // The installed product, once the finished page shows; UI thread.
    const InstallOutcome& Outcome() const { return outcome_; }

    void OnPhase(InstallPhase phase) override;
    void OnDownloadPercent(int percent) override;
    void OnInstallPermille(int permille) override;
    void OnUnpackFailed() override;
    void OnFinished(const InstallOutcome& outcome) override;
    void OnFailed(InstallFailure failure) override;
    void OnRetryOffered() override;

  private:
    // Runs work on the UI thread, in the order the calls came.
    void OnUi(std::function<void()> work) const;
    void Change(const std::function<void(SetupWindowState&)>& change);

    CommonDlg& window_;
    SharedSetupState& state_;
    SetupScreen& screen_;
    InstallPlay play_;
    InstallSequence sequence_;
    InstallOutcome outcome_;  // UI thread
    std::thread thread_;
};

}  // namespace norvik
