#pragma once

#include <cstddef>
#include <mutex>
#include <vector>

#include "platform/window/ChildControls.h"
#include "platform/window/DrawContext.h"
#include "platform/window/WindowHost.h"
#include "ui/ButtonCtrlEx.h"

namespace norvik {

// One stop on the keyboard's way through a window: a control the window draws, or one of the
// system's own child controls (the folder entry).
// A stop converts from the control it names, so that a window lists its stops plainly.
struct FocusStop {
    FocusStop(ButtonCtrlEx* drawn) : control(drawn) {}
    FocusStop(IChildControl* system) : child(system) {}

    ButtonCtrlEx* control = nullptr;
    IChildControl* child = nullptr;
};

// The keyboard's way through a window's controls: the stops in their order, the one that has
// the focus, and whether the focus ring shows (from the first key on, as keyboard cues do).
// Hidden and disabled stops are passed over. Changed on the UI thread; the focused control and
// the ring are read by drawing threads too.
class FocusChain {
  public:
    // Replaces the stops. The focus goes to preferred (a message box's safe answer) when given,
    // else to the first stop.
    void SetOrder(std::vector<FocusStop> stops, const ButtonCtrlEx* preferred = nullptr);
    // Moves to the next stop (or the previous one) that can take the focus, round the end, from
    // the child control that has the keyboard if it is a stop; gives the keyboard to the new
    // stop's child control, or to the picture for a drawn control; shows the ring. False when no
    // stop can take the focus. UI thread.
    bool Move(IWindowHost& window, bool forward);
    // The drawn control that has the focus: the current stop while it is shown and enabled, else
    // the first drawn stop that is; null when the current stop is a child control or none can
    // take the focus.
    ButtonCtrlEx* FocusedControl() const;
    // Whether the control is one of the stops.
    bool IsStop(const CommonCtrl* control) const;
    // From now on the ring shows.
    void ShowCues();
    // Draws the ring around the focused control, inside the client width × height, once the
    // cues show.
    void DrawRing(DrawContext& dc, int clientWidth, int clientHeight) const;

  private:
    static bool CanTakeFocus(const FocusStop& stop);
    ButtonCtrlEx* FocusedControlLocked() const;
    std::size_t StartOfMove(const IWindowHost& window) const;

    mutable std::mutex lock_;
    std::vector<FocusStop> stops_;
    std::size_t current_ = 0;
    bool cuesShown_ = false;
};

}  // namespace norvik
