/*
 * Dispatches a dialog's window messages to virtual handlers and adds the base behaviour: placement
 * at init, mouse capture or window dragging on the left button, keyboard focus with the default
 * keys, and closing on OK or Cancel. Messages raised from code go through DeliverMessage, which
 * uses a custom WindowProcedure when one is set and DialogProc otherwise. windowLock_ guards
 * window_ for the whole of each drawing helper, so those helpers may run on other threads.
 */
#include "ui/CommonDlg.h"

namespace norvik {

int CommonDlg::OnInitDialog(IWindowHost* window) {
    {
        std::lock_guard<std::mutex> lock(windowLock_);
        window_ = window;
    }
    // window must not be null: it is used here without a check.
    PixelRect rect = window->GetWindowRect();
    if (fixedSize_ != 0) {
        rect = {0, 0, Scale(designWidth_), Scale(designHeight_)};
    }
    // left − right is minus the width, so this is (screen − width) / 2: a window 800 wide on a
    // 1920-pixel screen starts at x = 560.
    const int x = (window->ScreenWidth() + rect.left - rect.right) / 2;
    const int y = (window->ScreenHeight() + rect.top - rect.bottom) / 2;
    window->MoveWindow(x, y, rect.Width(), rect.Height());
    return 1;
}

int CommonDlg::DialogProc(IWindowHost* window, unsigned message, WPARAM wParam, LPARAM lParam) {
    // OnMessage runs first for every message, and its result decides the left-button and key cases
    // below.
    const int result = OnMessage(message, wParam, lParam);
    switch (message) {
        case WM_INITDIALOG:
            OnInitDialog(window);
            return 1;
        case WM_CREATE:
            OnCreate();
            return 1;
        case WM_PAINT:
            OnPaint();
            return result;
        case WM_COMMAND: {
            const int id = LOWORD(wParam);
            // OK tests bit 1 and Cancel bit 0 of closeMask_; with the default 3 both end the
            // dialog, and a cleared bit passes the command on to OnCommand.
            if (id == IDOK && (closeMask_ & 2) != 0) {
                EndDialog(0);
                return 1;
            }
            if (id == IDCANCEL && (closeMask_ & 1) != 0) {
                EndDialog(0);
                return 1;
            }
            return OnCommand(wParam, lParam);
        }
        case WM_LBUTTONDOWN:
            if (window == nullptr) {
                break;
            }
            // A nonzero result means a control took the press, so the mouse is captured to receive
            // its release; any other press starts dragging the window from the screen point.
            if (result != 0) {
                window->SetCapture();
            } else {
                int x = PointX(lParam);
                int y = PointY(lParam);
                window->ClientToScreen(x, y);
                window->BeginMoveDrag(x, y);
            }
            break;
        case WM_LBUTTONUP:
            if (window != nullptr) {
                window->ReleaseCapture();
            }
            break;
        case WM_KEYDOWN:
            return result != 0 ? result : HandleDialogKey(window, wParam, lParam);
        default:
            break;
    }
    return result;
}

int CommonDlg::HandleDialogKey(IWindowHost* window, WPARAM key, LPARAM flags) {
    switch (key) {
        case VK_TAB:
            // Tab without Shift moves forward; a failed move leaves the key untaken, and a
            // successful one repaints to show the new focus.
            if (window == nullptr || !focus_.Move(*window, (flags & kKeyWithShift) == 0)) {
                return 0;
            }
            OnPaint();
            return 1;
        case VK_RETURN:
        case VK_SPACE: {
            // Typing into a child control presses none of the drawn ones.
            ButtonCtrlEx* focused = window != nullptr && window->FocusedChild() == nullptr
                                        ? focus_.FocusedControl()
                                        : nullptr;
            if (focused != nullptr) {
                focus_.ShowCues();
                // The focused control's id goes out as the same WM_COMMAND that a mouse click on
                // it sends.
                DeliverMessage(window, WM_COMMAND, static_cast<WPARAM>(focused->GetId()), 0);
                return 1;
            }
            if (key == VK_SPACE) {
                return 0;
            }
            DeliverMessage(window, WM_COMMAND, IDOK, 0);
            return 1;
        }
        case VK_ESCAPE:
            DeliverMessage(window, WM_COMMAND, IDCANCEL, 0);
            return 1;
        default:
            return 0;
    }
}

int CommonDlg::OnMessage(unsigned, WPARAM, LPARAM) {
    return 0;
}

int CommonDlg::OnCommand(WPARAM, LPARAM) {
    return 0;
}

void CommonDlg::OnPaint() {}

void CommonDlg::OnCreate() {}

int CommonDlg::GetDpi() {
    IWindowHost* window = GetWindow();
    return window != nullptr ? window->GetDpi() : 96;
}

int CommonDlg::Scale(int value) {
    // Truncating: 100 at 120 DPI gives 125, and 7 at 120 DPI gives 8 (8.75 cut down).
    return value * GetDpi() / 96;
}

void CommonDlg::FillSolid(DrawContext& dc, const PixelRect& rect, COLORREF colour) {
    dc.FillSolid(rect, colour);
}

int CommonDlg::DeliverMessage(IWindowHost* window, unsigned message, WPARAM wParam, LPARAM lParam) {
    const int result = CallWindowProcedure(window, message, wParam, lParam);
    if (message == WM_CLOSE && result == 0) {
        return CallWindowProcedure(window, WM_COMMAND, IDCANCEL, 0);
    }
    return result;
}

int CommonDlg::CallWindowProcedure(IWindowHost* window, unsigned message, WPARAM wParam,
                                   LPARAM lParam) {
    return procedure_ ? procedure_(window, message, wParam, lParam)
                      : DialogProc(window, message, wParam, lParam);
}

int CommonDlg::SendMessage(unsigned message, WPARAM wParam, LPARAM lParam) {
    return DeliverMessage(GetWindow(), message, wParam, lParam);
}

void CommonDlg::EndDialog(int result) {
    IWindowHost* window = GetWindow();
    if (window == nullptr) {
        return;
    }
    // A modeless window is only hidden and forgotten; GetWindow returns null afterwards.
    if (modeless_) {
        window->Show(ShowMode::Hide);
        DetachWindow();
        return;
    }
    window->EndModal(result);
}

IWindowHost* CommonDlg::GetWindow() const {
    std::lock_guard<std::mutex> lock(windowLock_);
    return window_;
}

void CommonDlg::GetClientSize(int& width, int& height) const {
    std::lock_guard<std::mutex> lock(windowLock_);
    width = window_ != nullptr ? window_->ClientWidth() : 0;
    height = window_ != nullptr ? window_->ClientHeight() : 0;
}

bool CommonDlg::CopyToWindow(const PixelSurface& frame, const PixelRect& area) {
    // The lock is held through Present, so DetachWindow cannot clear window_ in the middle of the
    // copy.
    std::lock_guard<std::mutex> lock(windowLock_);
    return window_ != nullptr && window_->Present(frame, area);
}

bool CommonDlg::PaintOnWindow(const std::function<void(DrawContext&)>& painter) {
    std::lock_guard<std::mutex> lock(windowLock_);
    return window_ != nullptr && window_->PaintOnWindow(painter);
}

bool CommonDlg::SetAccessibleItems(const std::vector<AccessibleItem>& items) {
    std::lock_guard<std::mutex> lock(windowLock_);
    if (window_ == nullptr) {
        return false;
    }
    window_->SetAccessibleItems(items);
    return true;
}

void CommonDlg::DetachWindow() {
    std::lock_guard<std::mutex> lock(windowLock_);
    window_ = nullptr;
}

}  // namespace norvik
