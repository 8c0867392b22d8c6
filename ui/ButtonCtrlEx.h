#pragma once

#include "ui/CommonCtrl.h"

namespace norvik {

// A push button with a picture and a text colour per visual state. A press and a release on
// it, while it is enabled and visible, sends its owner one WM_COMMAND with its id.
class ButtonCtrlEx : public CommonCtrl {
  public:
    // Text colours: greys for normal, hover, pressed and disabled.
    ButtonCtrlEx(CommonDlg* owner, int left, int top, int right, int bottom);

    int Draw(DrawContext* dc) override;
    // Disabling shows the disabled state at once; enabling waits for the next mouse event.
    void SetEnabled(bool enabled) override;
    // A push button named by its text, pressable when it has a command id.
    bool Describe(AccessibleItem& item) const override;

    // Each returns 1 when the point is on the enabled, visible button.
    virtual int OnMouseMove(int x, int y);
    virtual int OnLButtonDown(int x, int y);
    // Over a pressed button: sends the click to the owner.
    virtual int OnLButtonUp(int x, int y);

    bool IsPressed() const;

  protected:
    // The picture and font of the current state; called under the lock.
    virtual BitmapHandle StatePictureLocked() const;
    virtual const TextFont* StateFontLocked() const;
    // Takes the picture, colour and text of the current state.
    void TakeStateLooks(BitmapHandle& picture, bool& useBitmaps, TextLooks& looks);
};

}  // namespace norvik
