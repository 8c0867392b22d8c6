/*
 * Keeps pointer lists of a window's controls and routes mouse events, drawing and accessibility
 * descriptions through them. Mouse routing walks mouseList_, while drawing and Describe walk
 * paintList_. spokenNames_ and announced_ hold extra screen-reader data keyed by control pointer,
 * and Clear empties them together with the lists. mouseDown_ lets a press that began on the window
 * count as held during moves until RouteRelease clears it.
 */
#include "ui/HostedControls.h"

namespace norvik {

// mouseDown_ is left as it is.
void HostedControls::Clear() {
    mouseList_.clear();
    paintList_.clear();
    spokenNames_.clear();
    announced_.clear();
}

void HostedControls::AddToMouseList(ButtonCtrlEx* control) {
    mouseList_.push_back(control);
}

void HostedControls::AddToPaintList(CommonCtrl* control) {
    paintList_.push_back(control);
}

void HostedControls::AppendMouseListToPaintList() {
    paintList_.insert(paintList_.end(), mouseList_.begin(), mouseList_.end());
}

// Each routine walks a copy: a click's command may make its window change the lists.
void HostedControls::RouteMouseMove(WPARAM wParam, int x, int y) {
    const std::vector<ButtonCtrlEx*> controls = mouseList_;
    // mouseDown_ keeps the button counted as held even when wParam no longer reports it, for
    // example after SetMouseDown(true).
    const bool held = (wParam & MK_LBUTTON) != 0 || mouseDown_;
    for (ButtonCtrlEx* control : controls) {
        // Every control gets its down or up call before any control sees the move.
        if (held) {
            control->OnLButtonDown(x, y);
        } else {
            control->OnLButtonUp(x, y);
        }
    }
    for (ButtonCtrlEx* control : controls) {
        control->OnMouseMove(x, y);
    }
}

int HostedControls::RoutePress(int x, int y) {
    const std::vector<ButtonCtrlEx*> controls = mouseList_;
    int taken = 0;
    for (ButtonCtrlEx* control : controls) {
        // Every control sees the press, even after another has taken it; there is no early exit.
        taken += control->OnLButtonDown(x, y);
    }
    return taken;
}

int HostedControls::RouteRelease(int x, int y) {
    // Cleared first, so later moves rely on wParam alone to tell whether the button is held.
    mouseDown_ = false;
    const std::vector<ButtonCtrlEx*> controls = mouseList_;
    int clicked = 0;
    for (ButtonCtrlEx* control : controls) {
        clicked += control->OnLButtonUp(x, y);
    }
    return clicked;
}

void HostedControls::DrawAll(DrawContext& dc) const {
    for (CommonCtrl* control : paintList_) {
        control->Draw(&dc);
    }
}

void HostedControls::SetSpokenName(const CommonCtrl* control, const std::wstring& name) {
    spokenNames_[control] = name;
}

void HostedControls::SetAnnounced(const CommonCtrl* control) {
    announced_.insert(control);
}

std::vector<AccessibleItem> HostedControls::Describe(const FocusChain& focus) const {
    const ButtonCtrlEx* focused = focus.FocusedControl();
    std::vector<AccessibleItem> items;
    for (std::size_t place = 0; place < paintList_.size(); ++place) {
        const CommonCtrl* control = paintList_[place];
        AccessibleItem item;
        if (!control->Describe(item)) {
            continue;
        }
        const int id = control->GetId();
        // A control without an id gets a negative key from its place: place 0 gives -1 and place 3
        // gives -4. These keys cannot collide with the non-negative ids.
        item.key = id >= 0 ? id : -1 - static_cast<int>(place);
        auto spoken = spokenNames_.find(control);
        // The spoken name fills only an empty name; text the control reports itself wins.
        if (item.name.empty() && spoken != spokenNames_.end()) {
            item.name = spoken->second;
        }
        // Combined with OR, so a control that reports itself live stays live.
        item.live = item.live || announced_.count(control) != 0;
        item.focusable = focus.IsStop(control);
        item.focused = control == focused;
        items.push_back(item);
    }
    // Sorting happens after the keys are set, so each key still reflects the control's place in
    // the paint list, not its place in the result.
    SortInReadingOrder(items);
    return items;
}

std::vector<int> HostedControls::MouseListStates() const {
    std::vector<int> states;
    states.reserve(mouseList_.size());
    for (const ButtonCtrlEx* control : mouseList_) {
        states.push_back(control->GetState());
    }
    return states;
}

}  // namespace norvik
