/*
 * Runs a push button as a small state machine over CommonCtrl's lock-guarded fields. The mouse
 * handlers move state_ between normal, hover and pressed, and pressed_ records a press that began
 * on the button. A release back over the button sends the owner a WM_COMMAND carrying id_. Draw
 * reads a snapshot of the current state's picture, font, colour and text through TakeStateLooks.
 * It then paints with the lock released, so the mouse handlers never wait on the blit or the text
 * drawing.
 */
#include "ui/ButtonCtrlEx.h"

#include "ui/CommonDlg.h"
#include "ui/WindowMessages.h"

namespace norvik {

ButtonCtrlEx::ButtonCtrlEx(CommonDlg* owner, int left, int top, int right, int bottom)
    : CommonCtrl(owner, left, top, right, bottom) {
    SetStateColors(RGB(51, 51, 51), RGB(102, 102, 102), RGB(17, 17, 17), RGB(153, 153, 153));
}

int ButtonCtrlEx::Draw(DrawContext* dc) {
    if (!IsVisible() || dc == nullptr) {
        return 0;
    }
    BitmapHandle picture;
    bool useBitmaps;
    TextLooks looks;
    // The snapshot is taken in one locked step, so the picture, flag and text all belong to the
    // same state even if a mouse event changes state_ meanwhile.
    TakeStateLooks(picture, useBitmaps, looks);
    if (useBitmaps) {
        BlitBitmapAt(dc, picture, looks.rect.left, looks.rect.top, looks.rect.Width(),
                     looks.rect.Height());
    }
    DrawTextLooks(*dc, looks);
    return 1;
}

void ButtonCtrlEx::TakeStateLooks(BitmapHandle& picture, bool& useBitmaps, TextLooks& looks) {
    std::lock_guard<std::mutex> lock(lock_);
    picture = StatePictureLocked();
    useBitmaps = looks_.useBitmaps;
    looks = {text_, rect_.ToPixelRect(), looks_.format, StateFontLocked(),
             looks_.stateColors[state_]};
}

BitmapHandle ButtonCtrlEx::StatePictureLocked() const {
    return looks_.stateBitmaps[state_];
}

const TextFont* ButtonCtrlEx::StateFontLocked() const {
    return looks_.font;
}

bool ButtonCtrlEx::Describe(AccessibleItem& item) const {
    std::lock_guard<std::mutex> lock(lock_);
    if (!visible_) {
        return false;
    }
    item.role = AccessibleRole::PushButton;
    item.name = text_;
    item.rect = rect_.ToPixelRect();
    item.sensitive = enabled_;
    item.pressable = id_ >= 0;
    return true;
}

void ButtonCtrlEx::SetEnabled(bool enabled) {
    std::lock_guard<std::mutex> lock(lock_);
    enabled_ = enabled;
    if (!enabled) {
        state_ = kStateDisabled;
    }
}

int ButtonCtrlEx::OnMouseMove(int x, int y) {
    std::lock_guard<std::mutex> lock(lock_);
    if (!enabled_ || !visible_) {
        return 0;
    }
    if (HitTestLocked(x, y)) {
        // pressed_ is still set only if the pointer has stayed on the button since the press,
        // because leaving it clears pressed_ below; coming back therefore shows hover, not
        // pressed.
        state_ = pressed_ ? kStatePressed : kStateHover;
        return 1;
    }
    state_ = kStateNormal;
    pressed_ = false;
    return 0;
}

int ButtonCtrlEx::OnLButtonDown(int x, int y) {
    std::lock_guard<std::mutex> lock(lock_);
    if (!enabled_ || !visible_) {
        return 0;
    }
    if (HitTestLocked(x, y)) {
        pressed_ = true;
        state_ = kStatePressed;
        return 1;
    }
    state_ = kStateNormal;
    pressed_ = false;
    return 0;
}

int ButtonCtrlEx::OnLButtonUp(int x, int y) {
    int id;
    {
        std::lock_guard<std::mutex> lock(lock_);
        if (!enabled_ || !visible_ || !pressed_) {
            return 0;
        }
        pressed_ = false;
        // pressed_ is cleared before the hit test, so a release off the button cancels the click,
        // and a later release sends nothing.
        if (!HitTestLocked(x, y)) {
            state_ = kStateNormal;
            return 0;
        }
        state_ = kStateHover;
        // The id is copied while locked, so the command carries the id as it was at the moment of
        // release.
        id = id_;
    }
    // The owner may change this control while it handles the command, so no lock is held.
    if (owner_ != nullptr) {
        owner_->SendMessage(WM_COMMAND, static_cast<WPARAM>(id), 0);
    }
    return 1;
}

bool ButtonCtrlEx::IsPressed() const {
    std::lock_guard<std::mutex> lock(lock_);
    return pressed_;
}

}  // namespace norvik
