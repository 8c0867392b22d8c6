#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/window/AccessibleItem.h"
#include "platform/window/DrawContext.h"
#include "ui/ButtonCtrlEx.h"
#include "ui/CommonCtrl.h"
#include "ui/FocusChain.h"
#include "ui/WindowMessages.h"

namespace norvik {

// The controls a window hosts: the mouse list (controls that react to the mouse, each of which
// sees every mouse event), the paint list (drawn in order, later over earlier) and whether a
// press began on the window. The window owns the controls; the lists only point at them.
class HostedControls {
  public:
    void Clear();
    void AddToMouseList(ButtonCtrlEx* control);
    void AddToPaintList(CommonCtrl* control);
    // Appends every control of the mouse list to the paint list (the end of a layout).
    void AppendMouseListToPaintList();

    // With the left button held (MK_LBUTTON in wParam) or mouseDown set, every control gets
    // OnLButtonDown, otherwise OnLButtonUp; then every control gets OnMouseMove.
    void RouteMouseMove(WPARAM wParam, int x, int y);
    // The sum of OnLButtonDown over the mouse list.
    int RoutePress(int x, int y);
    // Clears mouseDown; the sum of OnLButtonUp over the mouse list.
    int RouteRelease(int x, int y);

    void SetMouseDown(bool down) { mouseDown_ = down; }

    // Draws the paint list in order.
    void DrawAll(DrawContext& dc) const;
    // The visual state of each control of the mouse list, to tell when a repaint is due.
    std::vector<int> MouseListStates() const;

    // The name a screen reader gives a control that shows a picture and no text.
    void SetSpokenName(const CommonCtrl* control, const std::wstring& name);
    // A control whose changes a screen reader reads out as they come (the countdown).
    void SetAnnounced(const CommonCtrl* control);
    // What the paint list shows, top to bottom and left to right, for assistive technology: a
    // command control's key is its id, another's follows its place in the list.
    std::vector<AccessibleItem> Describe(const FocusChain& focus) const;

  private:
    std::vector<ButtonCtrlEx*> mouseList_;
    std::vector<CommonCtrl*> paintList_;
    bool mouseDown_ = false;
    std::map<const CommonCtrl*, std::wstring> spokenNames_;
    std::set<const CommonCtrl*> announced_;
};

}  // namespace norvik
