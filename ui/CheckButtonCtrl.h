#pragma once

#include "ui/ButtonCtrlEx.h"

namespace norvik {

// A button with a checked flag and a second set of state pictures shown while it is set. It
// never toggles itself: its owner flips the flag when the click command arrives.
class CheckButtonCtrl : public ButtonCtrlEx {
  public:
    using ButtonCtrlEx::ButtonCtrlEx;

    virtual void SetChecked(bool checked);
    virtual bool IsChecked() const;
    virtual void SetCheckedBitmaps(BitmapHandle normal, BitmapHandle hover, BitmapHandle pressed,
                                   BitmapHandle disabled);
    // A check box, with its checked flag.
    bool Describe(AccessibleItem& item) const override;

  protected:
    BitmapHandle StatePictureLocked() const override;

    BitmapHandle checkedBitmaps_[4] = {nullptr, nullptr, nullptr, nullptr};
    bool checked_ = false;
};

}  // namespace norvik
