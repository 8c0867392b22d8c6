#pragma once

#include <functional>
#include <mutex>
#include <string>

#include "platform/window/AccessibleItem.h"
#include "platform/window/ColorRef.h"
#include "platform/window/DrawContext.h"
#include "platform/window/PixelSurface.h"
#include "platform/window/TextFont.h"
#include "platform/window/TextFormat.h"
#include "ui/CommonRect.h"
#include "ui/ControlLooks.h"

namespace norvik {

class CommonDlg;

// A windowless control drawn into its owner's picture: rectangle, text, font, colours and one
// picture per state. Its fields are guarded by one lock, so the UI thread may change a control
// while a drawing thread draws it.
class CommonCtrl {
  public:
    // A control in owner's client area; right and bottom are its last column and row.
    CommonCtrl(CommonDlg* owner, int left, int top, int right, int bottom);
    virtual ~CommonCtrl() = default;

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
    // What the control is to a screen reader (its key is left to the caller); false when it
    // shows nothing a reader could tell, or is hidden.
    virtual bool Describe(AccessibleItem& item) const;

    // The visual state, kStateNormal … kStateDisabled.
    int GetState() const;

  protected:
    // Runs draw on dc, or on the owner's own window picture when dc is null.
    int DrawOnOwnerWindow(DrawContext* dc, const std::function<int(DrawContext&)>& draw);
    bool HitTestLocked(int x, int y) const;

    mutable std::mutex lock_;
    int state_ = kStateNormal;
    bool pressed_ = false;
    ControlLooks looks_;
    int id_ = -1;
    CommonDlg* owner_;
    CommonRect rect_;
    std::wstring text_;
    bool visible_ = true;
    bool enabled_ = true;
};

}  // namespace norvik
