#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "platform/window/ColorRef.h"
#include "platform/window/DrawContext.h"
#include "platform/window/PixelSurface.h"
#include "platform/window/TextFont.h"
#include "platform/window/TextFormat.h"
#include "ui/CommonRect.h"

namespace norvik {

class CommonDlg;

// A picture a control shows; owned by the window or the skin, never by the control.
using BitmapHandle = const PixelSurface*;

// Visual states of a control.
inline constexpr int kStateNormal = 0;
inline constexpr int kStateHover = 1;
inline constexpr int kStatePressed = 2;
inline constexpr int kStateDisabled = 3;

// A windowless control drawn into its owner's picture: rectangle, text, font, colours and one
// picture per state. Its fields are guarded by one lock, so the UI thread may change a control
// while a drawing thread draws it.
class CommonCtrl {
  public:
    // A control in owner's client area; right and bottom are its last column and row.
    CommonCtrl(CommonDlg* owner, int left, int top, int right, int bottom);
    virtual ~CommonCtrl() = default;
    CommonCtrl(const CommonCtrl&) = delete;
    CommonCtrl& operator=(const CommonCtrl&) = delete;

    // Draws the control into dc; 0 when it is hidden or there is nothing to draw on.
    virtual int Draw(DrawContext* dc) = 0;

    virtual void SetId(int id);
    virtual int GetId() const;
    virtual void SetText(const std::wstring& text);
    virtual std::wstring GetText() const;
    virtual void SetFont(const TextFont* font);
    // The text colour of controls without state colours.
    virtual void SetForeColor(COLORREF colour);
    // DT_ flags of the text.
    virtual void SetFormat(unsigned format);
    virtual void FillSolid(DrawContext& dc, const PixelRect& rect, COLORREF colour);
    virtual void SetVisible(bool visible);
    virtual bool IsVisible() const;
    virtual void SetEnabled(bool enabled);
    virtual bool IsEnabled() const;
    virtual CommonDlg* GetOwner() const;
    // A copy: change it and hand it back with SetRect.
    virtual CommonRect GetRect() const;
    virtual void SetRect(const CommonRect& rect);
    // Whether the point lies in the rectangle, its right and bottom edges included.
    virtual bool HitTest(int x, int y) const;
    virtual void SetUseBitmaps(bool useBitmaps);
    virtual bool GetUseBitmaps() const;
    virtual void SetStateColors(COLORREF normal, COLORREF hover, COLORREF pressed,
                                COLORREF disabled);
    virtual void SetStateBitmaps(BitmapHandle normal, BitmapHandle hover, BitmapHandle pressed,
                                 BitmapHandle disabled);
    // Copies the bitmap's top-left width × height pixels to (x, y); nothing without dc or bitmap.
    virtual void BlitBitmapAt(DrawContext* dc, BitmapHandle bitmap, int x, int y, int width,
                              int height);
    // The same at the control's rectangle.
    virtual void BlitBitmap(DrawContext* dc, BitmapHandle bitmap);

    // The visual state, kStateNormal … kStateDisabled.
    int GetState() const;

  protected:
    // What one text drawing needs, taken under the lock.
    struct TextLooks {
        std::wstring text;
        PixelRect rect;
        unsigned format = 0;
        const TextFont* font = nullptr;
        COLORREF colour = 0;
    };
    static void DrawTextLooks(DrawContext& dc, TextLooks looks);
    // Runs draw on dc, or on the owner's own window picture when dc is null.
    int DrawOnOwnerWindow(DrawContext* dc, const std::function<int(DrawContext&)>& draw);
    bool HitTestLocked(int x, int y) const;
    // Sets one value per visual state under the lock.
    template <typename Value>
    void SetPerState(Value (&values)[4], Value normal, Value hover, Value pressed, Value disabled) {
        std::lock_guard<std::mutex> lock(lock_);
        values[kStateNormal] = normal;
        values[kStateHover] = hover;
        values[kStatePressed] = pressed;
        values[kStateDisabled] = disabled;
    }

    mutable std::mutex lock_;
    int state_ = kStateNormal;
    bool pressed_ = false;
    COLORREF stateColors_[4] = {0, 0, 0, 0};
    BitmapHandle stateBitmaps_[4] = {nullptr, nullptr, nullptr, nullptr};
    unsigned format_ = DT_SINGLELINE | DT_VCENTER | DT_CENTER;
    int id_ = -1;
    CommonDlg* owner_;
    CommonRect rect_;
    std::wstring text_;
    bool visible_ = true;
    bool enabled_ = true;
    bool useBitmaps_ = false;
    const TextFont* font_ = nullptr;
    COLORREF color_ = 0;
};

}  // namespace norvik
