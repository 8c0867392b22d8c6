/*
 * Connects an install attempt to the setup window. Start runs either the test play or the
 * InstallSequence on the member thread. Every observer callback the attempt makes is wrapped and
 * posted to the UI thread through the screen, where it edits the shared state through Update and
 * switches the layout. Results and the downloader are read straight from the sequence, while
 * outcome_ is written only inside UI-thread work.
 */
#include "setup/WindowInstall.h"

#include "platform/MonotonicTick.h"
#include "ui/SetupPage.h"
#include "ui/SystemMessageBox.h"

namespace norvik {

// sequence_ gets *this as its observer, so the sequence's reports arrive in the callbacks below.
WindowInstall::WindowInstall(CommonDlg& window, SharedSetupState& state, SetupScreen& screen,
                             InstallSources sources, InstallPacing pacing, InstallPlay play)
    : window_(window),
      state_(state),
      screen_(screen),
      play_(std::move(play)),
      sequence_(*this, std::move(sources), pacing) {}

// Joining keeps the thread from calling into a destroyed observer; after Release the thread is
// detached, so no join happens here.
WindowInstall::~WindowInstall() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

void WindowInstall::Start(const InstallRequest& request) {
    // A retry starts after the last attempt's thread has returned (or is returning).
    if (thread_.joinable()) {
        thread_.join();
    }
    // request is captured by value, so the caller's object may go away before the thread reads it.
    thread_ = std::thread([this, request] {
        if (play_) {
            play_(*this);
        } else {
            sequence_.DoInstall(request);
        }
    });
}

void WindowInstall::Release() {
    if (thread_.joinable()) {
        // A detached thread is no longer joinable, so a later Start and the destructor both skip
        // the join.
        thread_.detach();
    }
}

std::shared_ptr<IDownloader> WindowInstall::Downloader() const {
    return sequence_.Downloader();
}

InstallResults WindowInstall::Results() const {
    return sequence_.Results();
}

void WindowInstall::OnUi(std::function<void()> work) const {
    screen_.OnUiThread(std::move(work));
}

void WindowInstall::Change(const std::function<void(SetupWindowState&)>& change) {
    state_.Update(change);
}

void WindowInstall::OnPhase(InstallPhase phase) {
    OnUi([this, phase] {
        switch (phase) {
            case InstallPhase::Downloading: {
                // The tick is read when the UI work runs, not when the install thread reported the
                // phase.
                const std::uint32_t now = CurrentTick();
                Change([now](SetupWindowState& state) {
                    state.workPhase = PhaseDownloading;
                    state.downloadEnded = false;
                    state.downloadPercent = 0;
                    state.downloadStartTick = now;
                });
                break;
            }
            case InstallPhase::DownloadEnded:
                Change([](SetupWindowState& state) { state.downloadEnded = true; });
                break;
            case InstallPhase::Downloaded:
                Change([](SetupWindowState& state) {
                    state.downloadDone = true;
                    state.downloadEnded = true;
                });
                break;
            case InstallPhase::Installing:
                screen_.UpdateCtrlStatus(kLayoutWorking);
                Change([](SetupWindowState& state) {
                    state.eInstall = OnInstall;
                    state.animMode = AnimProgress;
                });
                break;
            case InstallPhase::Unpacking:
                Change([](SetupWindowState& state) { state.workPhase = PhaseInstalling; });
                break;
            case InstallPhase::Unpacked:
                Change([](SetupWindowState& state) { state.launchEnabled = true; });
                break;
            case InstallPhase::Waiting:
                Change([](SetupWindowState& state) { state.animMode = AnimWaiting; });
                break;
            case InstallPhase::Done:
                Change([](SetupWindowState& state) {
                    state.animMode = AnimDone;
                    state.workPhase = PhaseDone;
                });
                for (int again = 0; again < 3; ++again) {
                    screen_.UpdateCtrlStatus(kLayoutFinished);
                }
                break;
        }
    });
}

void WindowInstall::OnDownloadPercent(int percent) {
    OnUi([this, percent] {
        Change([percent](SetupWindowState& state) { state.downloadPercent = percent; });
    });
}

void WindowInstall::OnInstallPermille(int permille) {
    OnUi([this, permille] {
        Change([permille](SetupWindowState& state) { state.installPermille = permille; });
    });
}

void WindowInstall::OnUnpackFailed() {
    // Blocks the reporting thread until the person has seen the box.
    ShowSystemMessageBox(window_.GetWindow(), L"Install Failed!", L"ERROR", state_.ClosingFlag());
    // This runs only after the blocking box is dismissed, so the launch button is disabled after
    // the person has seen the error.
    OnUi([this] { Change([](SetupWindowState& state) { state.launchEnabled = false; }); });
}

void WindowInstall::OnFinished(const InstallOutcome& outcome) {
    OnUi([this, outcome] {
        // outcome_ is written only here, on the UI thread, which is why Outcome() is for the UI
        // thread only.
        outcome_ = outcome;
        screen_.UpdateCtrlStatus(kLayoutFinished);
        Change([](SetupWindowState& state) { state.eInstall = AfterInstall; });
    });
}

void WindowInstall::OnFailed(InstallFailure failure) {
    OnUi([this, failure] {
        // A missing manifest shows the retry layout and leaves the state alone, so eInstall keeps
        // its current value; any other failure ends on the finished page with the work done.
        if (failure == InstallFailure::NoManifest) {
            screen_.UpdateCtrlStatus(kLayoutRetry);
            return;
        }
        screen_.UpdateCtrlStatus(kLayoutFinished);
        Change([](SetupWindowState& state) {
            state.eInstall = AfterInstall;
            state.workPhase = PhaseDone;
        });
    });
}

void WindowInstall::OnRetryOffered() {
    OnUi([this] {
        Change([](SetupWindowState& state) { state.eInstall = RetryInstall; });
        screen_.UpdateCtrlStatus(kLayoutRetry);
    });
}

}  // namespace norvik
