#pragma once

#include "ui/CommonCtrl.h"

namespace norvik {

// A progress bar: an optional border, then the done part and the rest, each a solid colour or
// a cut of the empty and full bar pictures (state pictures 0 and 1).
class ProcessCtrl : public CommonCtrl {
  public:
    using CommonCtrl::CommonCtrl;

    // Without dc it draws on the owner's window.
    int Draw(DrawContext* dc) override;
    // maximum must be above minimum; otherwise nothing counts as done.
    virtual void SetRange(int minimum, int maximum);
    // Stores the position and draws the bar on the owner's window at once, from any thread.
    virtual void SetPos(int position);
    virtual void SetBorder(int width, COLORREF colour);
    virtual void SetBarColors(COLORREF done, COLORREF rest);
    // A progress bar whose value is the position's share of the range, in percent.
    bool Describe(AccessibleItem& item) const override;

  private:
    int DrawOn(DrawContext& dc);

    int minimum_ = 0;
    int maximum_ = 100;
    int position_ = 0;
    int borderWidth_ = 0;
    COLORREF borderColor_ = 0;
    COLORREF doneColor_ = 0;
    COLORREF restColor_ = 0;
};

}  // namespace norvik
