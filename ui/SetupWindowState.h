#pragma once

#include <atomic>
#include <cstdint>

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

// The setup window's state words: the whole state its pages are drawn from. The UI, paint,
// frame and install threads share them; each is one atomic word.
struct SetupWindowState {
    std::atomic<std::int32_t> eInstall{BeforeInstall};
    std::atomic<std::int32_t> workPhase{PhaseIdle};
    std::atomic<std::int32_t> animMode{AnimIdle};
    // The downloader reported completion; the working page turns from download to install view.
    std::atomic<bool> downloadDone{false};
    std::atomic<std::int32_t> downloadPercent{0};     // 0 … 100
    std::atomic<std::int32_t> installPermille{0};     // 0 … 1000
    std::atomic<bool> launchEnabled{true};            // the finished page shows its main button
    std::atomic<bool> closing{false};                 // the paint and frame threads end
    std::atomic<bool> usedCdn{false};                 // the download uses the CDN mirror
    std::atomic<std::uint32_t> downloadStartTick{0};  // millisecond tick the download began
};

}  // namespace norvik
