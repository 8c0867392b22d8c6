/*
 * Holds the state shared by all windowless controls behind one mutex. The setters and getters each
 * take lock_ for their single read or write. Methods ending in Locked expect the caller to hold
 * the lock already, since one thread cannot take a std::mutex twice. The drawing helpers paint
 * into a given DrawContext or, through DrawOnOwnerWindow, borrow the owner dialog's window
 * picture.
 */
#include "ui/CommonCtrl.h"

#include "ui/CommonDlg.h"

namespace norvik {

CommonCtrl::CommonCtrl(CommonDlg* owner, int left, int top, int right, int bottom)
    : owner_(owner), rect_(left, top, right, bottom) {}

void CommonCtrl::SetId(int id) {
    std::lock_guard<std::mutex> lock(lock_);
    id_ = id;
}

int CommonCtrl::GetId() const {
    std::lock_guard<std::mutex> lock(lock_);
    return id_;
}

void CommonCtrl::SetText(const std::wstring& text) {
    std::lock_guard<std::mutex> lock(lock_);
    text_ = text;
}

std::wstring CommonCtrl::GetText() const {
    std::lock_guard<std::mutex> lock(lock_);
    return text_;
}

void CommonCtrl::SetFont(const TextFont* font) {
    std::lock_guard<std::mutex> lock(lock_);
    looks_.font = font;
}

void CommonCtrl::SetForeColor(COLORREF colour) {
    std::lock_guard<std::mutex> lock(lock_);
    looks_.color = colour;
}

void CommonCtrl::SetFormat(unsigned format) {
    std::lock_guard<std::mutex> lock(lock_);
    looks_.format = format;
}

void CommonCtrl::FillSolid(DrawContext& dc, const PixelRect& rect, COLORREF colour) {
    // Draws regardless of visibility or state; the caller decides when to call it.
    dc.FillSolid(rect, colour);
}

void CommonCtrl::SetVisible(bool visible) {
    std::lock_guard<std::mutex> lock(lock_);
    visible_ = visible;
}

bool CommonCtrl::IsVisible() const {
    std::lock_guard<std::mutex> lock(lock_);
    return visible_;
}

void CommonCtrl::SetEnabled(bool enabled) {
    std::lock_guard<std::mutex> lock(lock_);
    enabled_ = enabled;
}

bool CommonCtrl::IsEnabled() const {
    std::lock_guard<std::mutex> lock(lock_);
    return enabled_;
}

CommonDlg* CommonCtrl::GetOwner() const {
    // No lock is taken: the constructor sets owner_ and no method here changes it.
    return owner_;
}

CommonRect CommonCtrl::GetRect() const {
    std::lock_guard<std::mutex> lock(lock_);
    return rect_;
}

void CommonCtrl::SetRect(const CommonRect& rect) {
    std::lock_guard<std::mutex> lock(lock_);
    rect_ = rect;
}

bool CommonCtrl::HitTest(int x, int y) const {
    std::lock_guard<std::mutex> lock(lock_);
    return HitTestLocked(x, y);
}

bool CommonCtrl::HitTestLocked(int x, int y) const {
    // Both edges count: a control from 10 to 20 takes x = 20 as well as x = 10.
    return rect_.left <= x && x <= rect_.right && rect_.top <= y && y <= rect_.bottom;
}

void CommonCtrl::SetUseBitmaps(bool useBitmaps) {
    std::lock_guard<std::mutex> lock(lock_);
    looks_.useBitmaps = useBitmaps;
}

bool CommonCtrl::GetUseBitmaps() const {
    std::lock_guard<std::mutex> lock(lock_);
    return looks_.useBitmaps;
}

void CommonCtrl::SetStateColors(COLORREF normal, COLORREF hover, COLORREF pressed,
                                COLORREF disabled) {
    std::lock_guard<std::mutex> lock(lock_);
    SetPerState(looks_.stateColors, normal, hover, pressed, disabled);
}

void CommonCtrl::SetStateBitmaps(BitmapHandle normal, BitmapHandle hover, BitmapHandle pressed,
                                 BitmapHandle disabled) {
    std::lock_guard<std::mutex> lock(lock_);
    SetPerState(looks_.stateBitmaps, normal, hover, pressed, disabled);
}

void CommonCtrl::BlitBitmapAt(DrawContext* dc, BitmapHandle bitmap, int x, int y, int width,
                              int height) {
    if (dc != nullptr && bitmap != nullptr) {
        dc->Blit(bitmap, x, y, width, height);
    }
}

void CommonCtrl::BlitBitmap(DrawContext* dc, BitmapHandle bitmap) {
    // GetRect copies the rectangle under the lock, and the blit then runs without holding it.
    const CommonRect rect = GetRect();
    BlitBitmapAt(dc, bitmap, rect.left, rect.top, rect.Width(), rect.Height());
}

bool CommonCtrl::Describe(AccessibleItem&) const {
    // Controls with nothing to tell a screen reader keep this default.
    return false;
}

int CommonCtrl::GetState() const {
    std::lock_guard<std::mutex> lock(lock_);
    return state_;
}

int CommonCtrl::DrawOnOwnerWindow(DrawContext* dc, const std::function<int(DrawContext&)>& draw) {
    // With a context given, draw runs on it directly and its result is returned.
    if (dc != nullptr) {
        return draw(*dc);
    }
    int drawn = 0;
    if (owner_ != nullptr) {
        // drawn stays 0 when there is no owner or the owner has no window, since PaintOnWindow
        // then never calls the painter; the lambda's dc parameter hides the outer null pointer.
        owner_->PaintOnWindow([&](DrawContext& dc) { drawn = draw(dc); });
    }
    return drawn;
}

}  // namespace norvik
