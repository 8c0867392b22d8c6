#pragma once

#include <functional>
#include <mutex>
#include <vector>

#include "platform/window/ColorRef.h"
#include "platform/window/DrawContext.h"
#include "platform/window/PixelRect.h"
#include "platform/window/PixelSurface.h"
#include "platform/window/WindowHost.h"
#include "ui/FocusChain.h"
#include "ui/WindowMessages.h"

namespace norvik {

// Base of the skinned windows. Turns window messages into virtual calls, sizes the window from
// a design size at 96 DPI and centres it, lets the user drag the borderless window by any point
// that no control takes, walks the keyboard's focus through the controls a window declares,
// and ends the dialog on OK and Cancel as closeMask allows. Message handling runs on the UI
// thread; the drawing calls may come from any thread.
class CommonDlg {
  public:
    CommonDlg() = default;
    virtual ~CommonDlg() = default;
    CommonDlg(const CommonDlg&) = delete;
    CommonDlg& operator=(const CommonDlg&) = delete;

    // Keeps the window, gives it the design size scaled by the DPI when fixedSize is set, and
    // centres it on the screen. Returns 1.
    virtual int OnInitDialog(IWindowHost* window);
    // OnMessage first for every message, then the base handling of the message.
    virtual int DialogProc(IWindowHost* window, unsigned message, WPARAM wParam, LPARAM lParam);
    // A subclass's own message handling; its result is the dispatcher's default result.
    virtual int OnMessage(unsigned message, WPARAM wParam, LPARAM lParam);
    // Commands that do not end the dialog.
    virtual int OnCommand(WPARAM wParam, LPARAM lParam);
    virtual void OnPaint();
    virtual void OnCreate();
    // Pixels per logical inch of the window's screen; 96 without a window.
    virtual int GetDpi();
    // value × GetDpi / 96, truncated.
    virtual int Scale(int value);
    virtual void FillSolid(DrawContext& dc, const PixelRect& rect, COLORREF colour);

    // The procedure every message of the window passes instead of DialogProc (which it calls in
    // the end), as a dialog registered with a procedure of its own has. Set before the window.
    using WindowProcedure = std::function<int(IWindowHost*, unsigned, WPARAM, LPARAM)>;
    void SetWindowProcedure(WindowProcedure procedure) { procedure_ = std::move(procedure); }
    // A modeless dialog's EndDialog hides its window and forgets it instead of ending a modal run.
    void SetModeless(bool modeless) { modeless_ = modeless; }

    // Delivers a message the way the system's dialog handling does: the window procedure, and
    // when it answers a close request with 0, the Cancel command. UI thread.
    int DeliverMessage(IWindowHost* window, unsigned message, WPARAM wParam, LPARAM lParam);
    // DeliverMessage to this dialog's window. UI thread.
    int SendMessage(unsigned message, WPARAM wParam, LPARAM lParam);
    // Ends the modal run of the window with the result.
    void EndDialog(int result);

    // The window while it exists: null before OnInitDialog and after the window is gone.
    IWindowHost* GetWindow() const;
    // The client size; 0 × 0 without a window.
    void GetClientSize(int& width, int& height) const;
    // Copies area of frame to the same place of the window; false without a window. Any thread.
    bool CopyToWindow(const PixelSurface& frame, const PixelRect& area);
    // Lets painter draw on the window's own picture; false without a window. Any thread.
    bool PaintOnWindow(const std::function<void(DrawContext&)>& painter);
    // Tells the window what its picture shows, for assistive technology; false without a
    // window. Any thread.
    bool SetAccessibleItems(const std::vector<AccessibleItem>& items);
    // Forgets the window before it is destroyed; waits for drawing calls that use it.
    void DetachWindow();
    // The keyboard's way through the window's controls, whose stops the window declares.
    FocusChain& Focus() { return focus_; }

  protected:
    int fixedSize_ = 0;
    int designWidth_ = 0;
    int designHeight_ = 0;
    // Bit 0: Cancel ends the dialog; bit 1: OK ends it.
    int closeMask_ = 3;

  private:
    int CallWindowProcedure(IWindowHost* window, unsigned message, WPARAM wParam, LPARAM lParam);
    // The dialog handling of a key no subclass took: Tab and Shift+Tab move the focus, Enter and
    // Space press the focused control (Enter without one is the OK command), Escape is the
    // Cancel command. 1 when the key was taken.
    int HandleDialogKey(IWindowHost* window, WPARAM key, LPARAM flags);

    mutable std::mutex windowLock_;
    IWindowHost* window_ = nullptr;
    WindowProcedure procedure_;
    bool modeless_ = false;
    FocusChain focus_;
};

}  // namespace norvik
