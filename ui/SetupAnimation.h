#pragma once

#include <cstdint>
#include <functional>
#include <thread>

#include "ui/FrameExchange.h"
#include "ui/FramePixels.h"
#include "ui/RippleAnimation.h"
#include "ui/SetupGeometry.h"
#include "ui/SetupPictures.h"
#include "ui/SetupWindowState.h"

namespace norvik {

// The frame thread of the setup window: renders a frame by the animation mode (still start
// picture, ripples with the reveal disc, finished picture) and hands it to the paint through the
// frame exchange, as fast as the paint takes them, until the window closes.
class SetupAnimation {
  public:
    // showStillLayout asks for the page to be hidden for a still frame (layout variant 1); it is
    // called on the frame thread and must hand the work to the UI thread. The pictures and the
    // state must outlive the animation.
    SetupAnimation(const SetupGeometry& geometry, const SetupPictures& pictures,
                   SharedSetupState& state, std::function<void()> showStillLayout);
    ~SetupAnimation();
    SetupAnimation(const SetupAnimation&) = delete;
    SetupAnimation& operator=(const SetupAnimation&) = delete;

    // Starts the frame thread; later calls do nothing.
    void Start();
    bool IsStarted() const { return thread_.joinable(); }
    // Waits for the frame thread; it ends once the state's closing flag is set.
    void Join();

    FrameExchange& Exchange() { return exchange_; }
    // Renders the frame of the current animation mode at the millisecond tick now.
    void RenderFrame(FramePixels& frame, std::uint32_t now);

  private:
    void RunFrameThread();
    void RenderStillFrame(FramePixels& frame);
    void RenderDoneFrame(FramePixels& frame) const;

    SetupGeometry geometry_;
    const SetupPictures& pictures_;
    SharedSetupState& state_;
    std::function<void()> showStillLayout_;
    RippleAnimation ripples_;
    FrameExchange exchange_;
    std::thread thread_;
};

}  // namespace norvik
