/*
 * Draws a check box with its picture and its text in separate rectangles, each offset from the
 * control's corner, instead of filling the whole control rectangle.
 */
#include "ui/CheckButtonCtrlEx.h"

namespace norvik {

int CheckButtonCtrlEx::Draw(DrawContext* dc) {
    if (!IsVisible() || dc == nullptr) {
        return 0;
    }
    BitmapHandle picture;
    bool useBitmaps;
    TextLooks looks;
    TakeStateLooks(picture, useBitmaps, looks);
    PixelRect box;
    {
        std::lock_guard<std::mutex> lock(lock_);
        // Offsets are added to the control's corner: with rect_.left 100, boxX_ 4 and boxW_ 16,
        // the box spans 104 to 120.
        box = {rect_.left + boxX_, rect_.top + boxY_, 0, 0};
        box.right = box.left + boxW_;
        box.bottom = box.top + boxH_;
        // Replaces the text rectangle that TakeStateLooks filled in; until SetTextRect is called
        // it has zero size.
        looks.rect = {rect_.left + textX_, rect_.top + textY_, rect_.left + textX_ + textW_,
                      rect_.top + textY_ + textH_};
    }
    if (useBitmaps) {
        BlitBitmapAt(dc, picture, box.left, box.top, box.Width(), box.Height());
    }
    DrawTextLooks(*dc, looks);
    return 1;
}

void CheckButtonCtrlEx::SetBoxRect(int x, int y, int width, int height) {
    std::lock_guard<std::mutex> lock(lock_);
    boxX_ = x;
    boxY_ = y;
    boxW_ = width;
    boxH_ = height;
}

void CheckButtonCtrlEx::SetTextRect(int x, int y, int width, int height) {
    std::lock_guard<std::mutex> lock(lock_);
    textX_ = x;
    textY_ = y;
    textW_ = width;
    textH_ = height;
}

}  // namespace norvik
