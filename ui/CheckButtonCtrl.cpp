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
    SetPerState(checkedBitmaps_, normal, hover, pressed, disabled);
}

BitmapHandle CheckButtonCtrl::StatePictureLocked() const {
    return checked_ ? checkedBitmaps_[state_] : stateBitmaps_[state_];
}

}  // namespace norvik
