/*
 * Draws a colour button as a frame-coloured rectangle, an inner fill inset by the frame width, and
 * then the state's text. The setters and Draw share the per-state colours and the frame width
 * under lock_.
 */
#include "ui/ButtonColorCtrlEx.h"

namespace norvik {

// Returns 0 when the button is hidden or there is no context, and 1 after drawing.
int ButtonColorCtrlEx::Draw(DrawContext* dc) {
    if (!IsVisible() || dc == nullptr) {
        return 0;
    }
    BitmapHandle unusedPicture;
    bool unusedUseBitmaps;
    TextLooks looks;
    TakeStateLooks(unusedPicture, unusedUseBitmaps, looks);
    COLORREF inner;
    COLORREF frame;
    int frameWidth;
    {
        std::lock_guard<std::mutex> lock(lock_);
        inner = fillColors_[state_];
        frame = frameColors_[state_];
        frameWidth = frameWidth_;
    }
    // A colour of 0 skips that layer.
    if (frame != 0) {
        FillSolid(*dc, looks.rect, frame);
    }
    if (inner != 0) {
        const PixelRect& whole = looks.rect;
        // Inset example: a frame width of 2 and rect (0, 0, 100, 30) give the fill (2, 2, 98, 28).
        FillSolid(*dc,
                  {whole.left + frameWidth, whole.top + frameWidth, whole.right - frameWidth,
                   whole.bottom - frameWidth},
                  inner);
    }
    DrawTextLooks(*dc, looks);
    return 1;
}

void ButtonColorCtrlEx::SetFrameColors(COLORREF normal, COLORREF hover, COLORREF pressed,
                                       COLORREF disabled) {
    std::lock_guard<std::mutex> lock(lock_);
    SetPerState(frameColors_, normal, hover, pressed, disabled);
}

void ButtonColorCtrlEx::SetFrameWidth(int pixels) {
    std::lock_guard<std::mutex> lock(lock_);
    frameWidth_ = pixels;
}

void ButtonColorCtrlEx::SetFillColors(COLORREF normal, COLORREF hover, COLORREF pressed,
                                      COLORREF disabled) {
    std::lock_guard<std::mutex> lock(lock_);
    SetPerState(fillColors_, normal, hover, pressed, disabled);
}

}  // namespace norvik
