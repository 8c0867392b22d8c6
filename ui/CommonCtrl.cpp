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
    font_ = font;
}

void CommonCtrl::SetForeColor(COLORREF colour) {
    std::lock_guard<std::mutex> lock(lock_);
    color_ = colour;
}

void CommonCtrl::SetFormat(unsigned format) {
    std::lock_guard<std::mutex> lock(lock_);
    format_ = format;
}

void CommonCtrl::FillSolid(DrawContext& dc, const PixelRect& rect, COLORREF colour) {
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
    return rect_.left <= x && x <= rect_.right && rect_.top <= y && y <= rect_.bottom;
}

void CommonCtrl::SetUseBitmaps(bool useBitmaps) {
    std::lock_guard<std::mutex> lock(lock_);
    useBitmaps_ = useBitmaps;
}

bool CommonCtrl::GetUseBitmaps() const {
    std::lock_guard<std::mutex> lock(lock_);
    return useBitmaps_;
}

void CommonCtrl::SetStateColors(COLORREF normal, COLORREF hover, COLORREF pressed,
                                COLORREF disabled) {
    SetPerState(stateColors_, normal, hover, pressed, disabled);
}

void CommonCtrl::SetStateBitmaps(BitmapHandle normal, BitmapHandle hover, BitmapHandle pressed,
                                 BitmapHandle disabled) {
    SetPerState(stateBitmaps_, normal, hover, pressed, disabled);
}

void CommonCtrl::BlitBitmapAt(DrawContext* dc, BitmapHandle bitmap, int x, int y, int width,
                              int height) {
    if (dc != nullptr && bitmap != nullptr) {
        dc->Blit(bitmap, x, y, width, height);
    }
}

void CommonCtrl::BlitBitmap(DrawContext* dc, BitmapHandle bitmap) {
    const CommonRect rect = GetRect();
    BlitBitmapAt(dc, bitmap, rect.left, rect.top, rect.Width(), rect.Height());
}

int CommonCtrl::GetState() const {
    std::lock_guard<std::mutex> lock(lock_);
    return state_;
}

void CommonCtrl::DrawTextLooks(DrawContext& dc, TextLooks looks) {
    if (!looks.text.empty()) {
        dc.DrawText(looks.text, looks.rect, looks.format, looks.font, looks.colour);
    }
}

int CommonCtrl::DrawOnOwnerWindow(DrawContext* dc, const std::function<int(DrawContext&)>& draw) {
    if (dc != nullptr) {
        return draw(*dc);
    }
    int drawn = 0;
    if (owner_ != nullptr) {
        owner_->PaintOnWindow([&](DrawContext& dc) { drawn = draw(dc); });
    }
    return drawn;
}

}  // namespace norvik
