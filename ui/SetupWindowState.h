#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

namespace norvik {

// The wizard's stage.
enum InstallStage : std::int32_t {
    BeforeInstall = 0,  // options page, countdown running
    OnInstall = 1,      // a download or an unpack is under way
    AfterInstall = 2,   // finished page
    RetryInstall = 3,   // the download failed: retry page
};

// Which work runs.
enum WorkPhase : std::int32_t {
    PhaseIdle = 0,
    PhaseDownloading = 1,
    PhaseInstalling = 2,
    PhaseDone = 3,
};

// What the frame thread draws.
enum AnimMode : std::int32_t {
    AnimIdle = 0,      // still start picture
    AnimProgress = 1,  // ripples, reveal and the install percentage
    AnimWaiting = 2,   // ripples and reveal without a percentage
    AnimDone = 3,      // finished picture
};

// The whole state the setup window's pages are drawn from, as plain values. Each field names the
// one thread that writes it.
struct SetupWindowState {
    std::int32_t eInstall = BeforeInstall;  // UI thread
    std::int32_t workPhase = PhaseIdle;     // UI thread
    std::int32_t animMode = AnimIdle;       // UI thread
    // The downloader reported its end (failed or finished); the close rules read it.
    bool downloadEnded = false;  // UI thread
    // The download finished; the working page turns from the download to the install view.
    bool downloadDone = false;         // UI thread
    std::int32_t downloadPercent = 0;  // UI thread; 0 … 100
    std::int32_t installPermille = 0;  // UI thread, and the frame thread's still frames; 0 … 1000
    bool launchEnabled = true;         // UI thread; the finished page shows its main button
    std::uint32_t downloadStartTick = 0;  // UI thread; millisecond tick the download began
};

// The setup window's state as its threads share it: a reader always gets a whole copy, so a
// painter never sees half of a change, and the closing flag the window's loops poll.
class SharedSetupState {
  public:
    // A copy of the state as it is now.
    SetupWindowState Get() const;
    // Applies change to the state under its lock; change must not call back into this object.
    void Update(const std::function<void(SetupWindowState&)>& change);

    // Set once when the window closes; the paint and frame threads end when they see it.
    void SetClosing() { closing_ = true; }
    bool Closing() const { return closing_; }
    // The flag itself, for waits that end early when the window closes.
    const std::atomic<bool>& ClosingFlag() const { return closing_; }

  private:
    mutable std::mutex lock_;
    SetupWindowState state_;
    std::atomic<bool> closing_{false};
};

}  // namespace norvik
