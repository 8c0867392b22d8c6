/*
 * Keeps a window's keyboard focus order and draws the focus ring. SetOrder installs the stops and
 * the current index. Move walks round the stops from wherever the keyboard is, skips hidden or
 * disabled ones, and gives the keyboard to the chosen stop's child control. FocusedControl and
 * DrawRing read the current stop from drawing threads. Every public member that touches the stops,
 * the index or the cue flag takes the one mutex, and FocusedControlLocked and StartOfMove expect
 * that mutex to be held already.
 */
#include "ui/FocusChain.h"

#include <algorithm>

namespace norvik {
namespace {

// The skin's indigo, as the message box's title band.
constexpr COLORREF kRingColour = RGB(74, 71, 181);
constexpr int kRingGap = 2;
constexpr int kRingWidth = 2;

}  // namespace

void FocusChain::SetOrder(std::vector<FocusStop> stops, const ButtonCtrlEx* preferred) {
    std::lock_guard<std::mutex> lock(lock_);
    stops_ = std::move(stops);
    current_ = 0;
    // Without preferred the focus stays on stop 0; if preferred appears twice, the last match
    // wins.
    for (std::size_t i = 0; i < stops_.size(); ++i) {
        if (preferred != nullptr && stops_[i].control == preferred) {
            current_ = i;
        }
    }
}

// A drawn control is judged by itself; otherwise the stop needs a non-null child that is both
// visible and enabled.
bool FocusChain::CanTakeFocus(const FocusStop& stop) {
    if (stop.control != nullptr) {
        return stop.control->IsVisible() && stop.control->IsEnabled();
    }
    return stop.child != nullptr && stop.child->IsVisible() && stop.child->IsEnabled();
}

ButtonCtrlEx* FocusChain::FocusedControl() const {
    std::lock_guard<std::mutex> lock(lock_);
    return FocusedControlLocked();
}

// A child control's state is the UI thread's to read, so a child stop is taken as holding the
// focus whatever it shows.
ButtonCtrlEx* FocusChain::FocusedControlLocked() const {
    if (current_ >= stops_.size() || stops_[current_].child != nullptr) {
        return nullptr;
    }
    if (CanTakeFocus(stops_[current_])) {
        return stops_[current_].control;
    }
    // When the current control is hidden or disabled, the first drawn stop that can take the focus
    // stands in for it.
    for (const FocusStop& stop : stops_) {
        if (stop.control != nullptr && CanTakeFocus(stop)) {
            return stop.control;
        }
    }
    return nullptr;
}

// Where a move starts: the child control the person clicked into, else the focused control.
std::size_t FocusChain::StartOfMove(const IWindowHost& window) const {
    const IChildControl* keyboard = window.FocusedChild();
    const ButtonCtrlEx* focused = FocusedControlLocked();
    // If the focused child is not a stop, or nothing matches, the move starts from current_.
    for (std::size_t i = 0; i < stops_.size(); ++i) {
        if ((keyboard != nullptr && stops_[i].child == keyboard) ||
            (keyboard == nullptr && focused != nullptr && stops_[i].control == focused)) {
            return i;
        }
    }
    return current_;
}

bool FocusChain::Move(IWindowHost& window, bool forward) {
    IChildControl* child = nullptr;
    {
        std::lock_guard<std::mutex> lock(lock_);
        const std::size_t count = stops_.size();
        const std::size_t start = StartOfMove(window);
        // count doubles as the "none found" marker. With no stops the loop never runs and Move
        // returns false, so the modulo never divides by zero. E.g. with 4 stops, going back from
        // stop 1 tries 0, 3, 2, 1.
        std::size_t next = count;
        for (std::size_t step = 1; step <= count && next == count; ++step) {
            const std::size_t candidate =
                forward ? (start + step) % count : (start + count - step) % count;
            if (CanTakeFocus(stops_[candidate])) {
                next = candidate;
            }
        }
        if (next == count) {
            return false;
        }
        current_ = next;
        cuesShown_ = true;
        child = stops_[next].child;
    }
    // Called after the lock is released; for a drawn stop the child is null, which gives the
    // keyboard to the picture.
    window.FocusChild(child);
    return true;
}

bool FocusChain::IsStop(const CommonCtrl* control) const {
    std::lock_guard<std::mutex> lock(lock_);
    return std::any_of(stops_.begin(), stops_.end(),
                       [control](const FocusStop& stop) { return stop.control == control; });
}

void FocusChain::ShowCues() {
    std::lock_guard<std::mutex> lock(lock_);
    cuesShown_ = true;
}

void FocusChain::DrawRing(DrawContext& dc, int clientWidth, int clientHeight) const {
    const ButtonCtrlEx* control = nullptr;
    {
        std::lock_guard<std::mutex> lock(lock_);
        if (!cuesShown_) {
            return;
        }
        control = FocusedControlLocked();
    }
    if (control == nullptr) {
        return;
    }
    // A control wider than the window (the finished page's bar) is ringed where it shows.
    const CommonRect rect = control->GetRect();
    // E.g. a control at (10, 10)–(50, 30) is ringed over (6, 6)–(54, 34), then clipped to the
    // client area.
    const int outside = kRingGap + kRingWidth;
    const PixelRect ring{std::max(rect.left - outside, 0), std::max(rect.top - outside, 0),
                         std::min(rect.right + outside, clientWidth),
                         std::min(rect.bottom + outside, clientHeight)};
    if (ring.IsEmpty()) {
        return;
    }
    // Four bars, each kRingWidth thick, run along the inside of the ring rectangle and leave
    // kRingGap pixels between them and the control.
    dc.FillSolid({ring.left, ring.top, ring.right, ring.top + kRingWidth}, kRingColour);
    dc.FillSolid({ring.left, ring.bottom - kRingWidth, ring.right, ring.bottom}, kRingColour);
    dc.FillSolid({ring.left, ring.top, ring.left + kRingWidth, ring.bottom}, kRingColour);
    dc.FillSolid({ring.right - kRingWidth, ring.top, ring.right, ring.bottom}, kRingColour);
}

}  // namespace norvik
