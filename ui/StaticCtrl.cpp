/*
 * Paints a label or picture and reports it to accessibility readers. DrawOn copies the text,
 * rectangle and looks under the lock, then blits the normal-state picture and draws the text with
 * the lock released.
 */
#include "ui/StaticCtrl.h"

namespace norvik {

int StaticCtrl::Draw(DrawContext* dc) {
    if (!IsVisible()) {
        return 0;
    }
    return DrawOnOwnerWindow(dc, [this](DrawContext& target) { return DrawOn(target); });
}

bool StaticCtrl::Describe(AccessibleItem& item) const {
    std::lock_guard<std::mutex> lock(lock_);
    if (!visible_ || text_.empty()) {
        return false;
    }
    item.role = AccessibleRole::Label;
    item.name = text_;
    item.rect = rect_.ToPixelRect();
    return true;
}

int StaticCtrl::DrawOn(DrawContext& dc) {
    BitmapHandle picture;
    bool useBitmaps;
    TextLooks looks;
    {
        // Only the copy is made under lock_, so the drawing that follows never holds it.
        std::lock_guard<std::mutex> lock(lock_);
        picture = looks_.stateBitmaps[kStateNormal];
        useBitmaps = looks_.useBitmaps;
        looks = {text_, rect_.ToPixelRect(), looks_.format, looks_.font, looks_.color};
    }
    if (useBitmaps) {
        BlitBitmapAt(&dc, picture, looks.rect.left, looks.rect.top, looks.rect.Width(),
                     looks.rect.Height());
    }
    // A picture with no text has nothing more to draw but still reports success.
    if (looks.text.empty()) {
        return 1;
    }
    if ((looks.format & DT_EDITCONTROL) != 0) {
        PixelRect measured = looks.rect;
        dc.DrawText(looks.text, measured, looks.format | DT_CALCRECT, looks.font, looks.colour);
        // DT_CALCRECT only measures: text 16 high in a 40-high rectangle has its top moved down by
        // (40 - 16) / 2 = 12.
        if (measured.Height() < looks.rect.Height()) {
            looks.rect.top += (looks.rect.Height() - measured.Height()) / 2;
        }
    }
    DrawTextLooks(dc, looks);
    return 1;
}

}  // namespace norvik
