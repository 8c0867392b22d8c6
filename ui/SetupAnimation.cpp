/*
 * Runs the setup window's frame thread. Each pass renders into one reused work frame and passes it
 * to the exchange's Put, until closing. The animation mode read from the shared state picks the
 * frame: ripples for progress and waiting, and the keyed finished picture for done. Any other mode
 * gets the still start picture, which also pauses up to 300 ms, resets the reveal disc and zeroes
 * the progress.
 */
#include "ui/SetupAnimation.h"

#include <chrono>

#include "platform/MonotonicTick.h"
#include "platform/window/ColorRef.h"
#include "ui/FrameDrawing.h"

namespace norvik {
namespace {

// Blank colour of the work frame and of still frames, and also the key for copying the start
// picture.
constexpr std::uint32_t kWhite = 0x00FFFFFF;
// Fill and key colour are the same, so the finished picture is copied keyed against the colour it
// sits on.
constexpr std::uint32_t kFinishedKey = PixelOf(66, 35, 126);
constexpr int kStillPauseMs = 300;
constexpr int kFinishedOffsetX = 50;

}  // namespace

SetupAnimation::SetupAnimation(const SetupGeometry& geometry, const SetupPictures& pictures,
                               SharedSetupState& state, std::function<void()> showStillLayout)
    : geometry_(geometry),
      pictures_(pictures),
      state_(state),
      showStillLayout_(std::move(showStillLayout)),
      ripples_(geometry, pictures.logo, pictures.background),
      exchange_(geometry.designWidth, geometry.designHeight, geometry.scale) {}

SetupAnimation::~SetupAnimation() {
    // Blocks until the frame thread ends, which happens only once the closing flag is set or Put
    // fails, so the members the thread uses outlive it.
    Join();
}

void SetupAnimation::Start() {
    if (!thread_.joinable()) {
        // Calling Start again after Join launches a new thread, because a joined thread is no
        // longer joinable.
        thread_ = std::thread([this] { RunFrameThread(); });
    }
}

void SetupAnimation::Join() {
    if (thread_.joinable()) {
        thread_.join();
    }
}

void SetupAnimation::RunFrameThread() {
    FramePixels workFrame(geometry_.designWidth, geometry_.designHeight, kWhite, geometry_.scale);
    while (!state_.Closing()) {
        RenderFrame(workFrame, CurrentTick());
        // A false return from Put ends the loop without waiting for the next closing check.
        if (!exchange_.Put(workFrame, state_.ClosingFlag())) {
            break;
        }
    }
}

void SetupAnimation::RenderFrame(FramePixels& frame, std::uint32_t now) {
    const SetupWindowState state = state_.Get();
    switch (state.animMode) {
        case AnimProgress:
        case AnimWaiting:
            ripples_.Render(frame, now, state.installPermille);
            break;
        case AnimDone:
            RenderDoneFrame(frame);
            break;
        default:
            RenderStillFrame(frame);
            break;
    }
}

void SetupAnimation::RenderStillFrame(FramePixels& frame) {
    if (showStillLayout_) {
        showStillLayout_();
    }
    frame.Fill(kWhite);
    CopyPictureKeyed(pictures_.start, frame, geometry_.picOriginX, geometry_.picOriginY, kWhite);
    // The pause ends early when the window closes.
    for (int waited = 0; waited < kStillPauseMs && !state_.Closing(); waited += 10) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ripples_.ResetReveal();
    state_.Update([](SetupWindowState& state) { state.installPermille = 0; });
}

void SetupAnimation::RenderDoneFrame(FramePixels& frame) const {
    frame.Fill(kFinishedKey);
    CopyPictureKeyed(pictures_.finished, frame, geometry_.picOriginX + kFinishedOffsetX,
                     geometry_.picOriginY, kFinishedKey);
}

}  // namespace norvik
