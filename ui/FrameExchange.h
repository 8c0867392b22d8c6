#pragma once

#include <array>
#include <atomic>
#include <functional>

#include "ui/FramePixels.h"

namespace norvik {

// Hands frames from the frame thread to the paint through two slots without a lock: a slot's
// flag is set by the frame thread once it has filled the slot and cleared by the paint once it
// has shown it, so a slot is never written while it is read.
class FrameExchange {
  public:
    // Slots for frames of width × height client pixels at the scale.
    FrameExchange(int width, int height, int scale = 1);

    // Frame thread: waits (1 ms between looks) until the next slot is free, fills it with frame
    // and marks it full. False, without filling, when stop was set while waiting.
    bool Put(const FramePixels& frame, const std::atomic<bool>& stop);
    // Paint: when the next slot is full, shows it through show, then frees it and moves on to
    // the other slot. False, without calling show, when it is not full yet.
    bool Take(const std::function<void(const FramePixels&)>& show);

  private:
    std::array<FramePixels, 2> slots_;
    std::array<std::atomic<bool>, 2> slotFull_{};
    int writeIndex_ = 0;  // frame thread only
    int readIndex_ = 0;   // paint only
};

}  // namespace norvik
