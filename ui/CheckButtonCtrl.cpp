/*
 * Adds a checked flag that picks between two picture sets when drawing, and reports the control to
 * screen readers as a check box.
 */
#include "ui/CheckButtonCtrl.h"

namespace norvik {

void CheckButtonCtrl::SetChecked(bool checked) {
    std::lock_guard<std::mutex> lock(lock_);
    checked_ = checked;
}

bool CheckButtonCtrl::IsChecked() const {
    std::lock_guard<std::mutex> lock(lock_);
    return checked_;
}

void CheckButtonCtrl::SetCheckedBitmaps(BitmapHandle normal, BitmapHandle hover,
                                        BitmapHandle pressed, BitmapHandle disabled) {
    std::lock_guard<std::mutex> lock(lock_);
    SetPerState(checkedBitmaps_, normal, hover, pressed, disabled);
}

BitmapHandle CheckButtonCtrl::StatePictureLocked() const {
    // state_ indexes either set, so each state left unset in the checked set has a null picture,
    // and BlitBitmapAt then draws nothing.
    return checked_ ? checkedBitmaps_[state_] : looks_.stateBitmaps[state_];
}

bool CheckButtonCtrl::Describe(AccessibleItem& item) const {
    if (!ButtonCtrlEx::Describe(item)) {
        return false;
    }
    item.role = AccessibleRole::CheckBox;
    // IsChecked takes the lock again; this works only because the base Describe has already
    // released it.
    item.checked = IsChecked();
    return true;
}

}  // namespace norvik
