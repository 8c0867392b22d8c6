#pragma once

#include "ui/ButtonCtrlEx.h"

namespace norvik {

// A button drawn from solid fills: a frame colour over its whole rectangle and an inner fill
// inset by the frame width, each per state. Colour 0 means no fill.
class ButtonColorCtrlEx : public ButtonCtrlEx {
  public:
    using ButtonCtrlEx::ButtonCtrlEx;

    int Draw(DrawContext* dc) override;
    virtual void SetFrameColors(COLORREF normal, COLORREF hover, COLORREF pressed,
                                COLORREF disabled);
    virtual void SetFrameWidth(int pixels);
    virtual void SetFillColors(COLORREF normal, COLORREF hover, COLORREF pressed,
                               COLORREF disabled);

  private:
    COLORREF fillColors_[4] = {0, 0, 0, 0};
    COLORREF frameColors_[4] = {0, 0, 0, 0};
    int frameWidth_ = 0;
};

}  // namespace norvik
