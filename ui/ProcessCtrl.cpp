/*
 * Draws a progress bar into a given context or onto the owner's window, and describes it to
 * assistive technology. The setters and DrawOn share the fields under lock_. DrawOn copies
 * everything it needs while holding the lock and paints after releasing it. SetPos stores the
 * position and then draws straight away.
 */
#include "ui/ProcessCtrl.h"

#include <algorithm>

namespace norvik {

int ProcessCtrl::Draw(DrawContext* dc) {
    if (!IsVisible()) {
        return 0;
    }
    // The painting itself is done by DrawOn, on whatever context DrawOnOwnerWindow passes in.
    return DrawOnOwnerWindow(dc, [this](DrawContext& target) { return DrawOn(target); });
}

int ProcessCtrl::DrawOn(DrawContext& dc) {
    CommonRect rect;
    CommonRect inner;
    int filled = 0;
    int borderWidth;
    COLORREF borderColor;
    COLORREF doneColor;
    COLORREF restColor;
    bool useBitmaps;
    BitmapHandle emptyBar;
    BitmapHandle fullBar;
    {
        std::lock_guard<std::mutex> lock(lock_);
        rect = rect_;
        borderWidth = borderWidth_;
        borderColor = borderColor_;
        doneColor = doneColor_;
        restColor = restColor_;
        useBitmaps = looks_.useBitmaps;
        emptyBar = looks_.stateBitmaps[0];
        fullBar = looks_.stateBitmaps[1];
        inner = rect_;
        // inner is the rect shrunk by the border width; the bar parts are drawn inside it.
        inner.Deflate(borderWidth_);
        if (maximum_ > minimum_) {
            // Range 0 to 100, position 40 and an inner width of 200 give filled 80; the product is
            // taken in double.
            filled = static_cast<int>(static_cast<double>(position_ - minimum_) * inner.Width() /
                                      (maximum_ - minimum_));
        }
    }
    // A position outside the range must not draw beyond the bar.
    filled = std::clamp(filled, 0, std::max(inner.Width(), 0));
    if (borderWidth > 0) {
        // The border is a fill of the whole rect, which the bar parts then cover inside.
        FillSolid(dc, rect.ToPixelRect(), borderColor);
    }
    if (useBitmaps) {
        // The empty picture spans the whole bar, and the full picture is drawn over it, cut to the
        // done width.
        BlitBitmapAt(&dc, emptyBar, inner.left, inner.top, inner.Width(), inner.Height());
        BlitBitmapAt(&dc, fullBar, inner.left, inner.top, filled, inner.Height());
    } else {
        // The two fills meet at inner.left + filled, so together they cover the inner rect
        // exactly.
        FillSolid(dc, {inner.left, inner.top, inner.left + filled, inner.bottom}, doneColor);
        FillSolid(dc, {inner.left + filled, inner.top, inner.right, inner.bottom}, restColor);
    }
    return 1;
}

bool ProcessCtrl::Describe(AccessibleItem& item) const {
    std::lock_guard<std::mutex> lock(lock_);
    if (!visible_) {
        return false;
    }
    item.role = AccessibleRole::ProgressBar;
    item.name = text_;
    item.rect = rect_.ToPixelRect();
    item.live = true;
    const int span = maximum_ - minimum_;
    // The percentage is truncated and clamped: range 0 to 300 with position 100 gives 33, and a
    // position past the maximum gives 100. An empty or inverted range gives 0.
    item.value = span > 0 ? std::clamp((position_ - minimum_) * 100 / span, 0, 100) : 0;
    return true;
}

// No redraw happens here; the new range shows on the next draw.
void ProcessCtrl::SetRange(int minimum, int maximum) {
    std::lock_guard<std::mutex> lock(lock_);
    minimum_ = minimum;
    maximum_ = maximum;
}

void ProcessCtrl::SetPos(int position) {
    {
        std::lock_guard<std::mutex> lock(lock_);
        position_ = position;
    }
    // Draw is called after the lock is released, because DrawOn takes lock_ itself and a
    // std::mutex cannot be locked twice by one thread.
    Draw(nullptr);
}

void ProcessCtrl::SetBorder(int width, COLORREF colour) {
    std::lock_guard<std::mutex> lock(lock_);
    borderWidth_ = width;
    borderColor_ = colour;
}

void ProcessCtrl::SetBarColors(COLORREF done, COLORREF rest) {
    std::lock_guard<std::mutex> lock(lock_);
    doneColor_ = done;
    restColor_ = rest;
}

}  // namespace norvik
