#pragma once

#include "ui/CheckButtonCtrl.h"

namespace norvik {

// A check box whose box picture and text have rectangles of their own, relative to the
// control's top-left corner.
class CheckButtonCtrlEx : public CheckButtonCtrl {
  public:
    using CheckButtonCtrl::CheckButtonCtrl;

    int Draw(DrawContext* dc) override;
    virtual void SetBoxRect(int x, int y, int width, int height);
    virtual void SetTextRect(int x, int y, int width, int height);

  private:
    int boxX_ = 0;
    int boxY_ = 0;
    int boxW_ = 0;
    int boxH_ = 0;
    int textX_ = 0;
    int textY_ = 0;
    int textW_ = 0;
    int textH_ = 0;
};

}  // namespace norvik
