/*
 * Runs a dialog procedure (CommonDlg) on a window from the platform window system, either modally
 * or modelessly. A DialogMessageRouter turns the window's events into Windows-style messages and
 * passes each one to the dialog together with the window. Both paths do the same setup: size the
 * window from the template's dialog units, attach the router, then send WM_CREATE and
 * WM_INITDIALOG. Ending sends WM_DESTROY and WM_NCDESTROY before the dialog is detached from its
 * window. A modal call made off the UI thread is posted to the UI thread, and the caller blocks on
 * a future until the result arrives.
 */
#include "ui/DialogRunner.h"

#include <future>

#include "platform/window/TextFont.h"
#include "platform/window/WindowSystem.h"

namespace norvik {
namespace {

// Average character width and height of "MS Shell Dlg" 8 at 96 DPI.
constexpr int kBaseUnitX = 6;
constexpr int kBaseUnitY = 13;

// Turns the window's events into the messages of the dialog procedure.
class DialogMessageRouter final : public IWindowHostEvents {
  public:
    explicit DialogMessageRouter(CommonDlg& dialog) : dialog_(dialog) {}

    // Until this is called, delivered messages carry a null window, including any event raised
    // while the window is being made.
    void Attach(IWindowHost* window) { window_ = window; }

    void OnMouseMove(int x, int y, bool leftButtonDown) override {
        Deliver(WM_MOUSEMOVE, leftButtonDown ? MK_LBUTTON : 0, MakePointParam(x, y));
    }
    void OnLeftButtonDown(int x, int y) override {
        Deliver(WM_LBUTTONDOWN, MK_LBUTTON, MakePointParam(x, y));
    }
    void OnLeftButtonUp(int x, int y) override { Deliver(WM_LBUTTONUP, 0, MakePointParam(x, y)); }
    // Tab and BackTab both become VK_TAB; BackTab differs only by kKeyWithShift in lParam. The
    // result is true when the dialog procedure returns nonzero.
    bool OnKey(HostKey key) override {
        WPARAM virtualKey = VK_TAB;
        switch (key) {
            case HostKey::Enter:
                virtualKey = VK_RETURN;
                break;
            case HostKey::Escape:
                virtualKey = VK_ESCAPE;
                break;
            case HostKey::Space:
                virtualKey = VK_SPACE;
                break;
            case HostKey::Tab:
            case HostKey::BackTab:
                break;
        }
        const LPARAM flags = key == HostKey::BackTab ? kKeyWithShift : 0;
        return dialog_.DeliverMessage(window_, WM_KEYDOWN, virtualKey, flags) != 0;
    }
    void OnTimer(int id) override { Deliver(WM_TIMER, static_cast<WPARAM>(id), 0); }
    void OnCloseRequest() override { Deliver(WM_CLOSE, 0, 0); }
    void OnPaintRequest() override { Deliver(WM_PAINT, 0, 0); }
    void OnCommand(int id) override { Deliver(WM_COMMAND, static_cast<WPARAM>(id), 0); }
    void OnWindowMoved(int x, int y) override { Deliver(WM_MOVE, 0, MakePointParam(x, y)); }
    void OnWindowSized(SizeKind kind, int width, int height) override {
        const WPARAM how = kind == SizeKind::Minimized   ? SIZE_MINIMIZED
                           : kind == SizeKind::Maximized ? SIZE_MAXIMIZED
                                                         : SIZE_RESTORED;
        Deliver(WM_SIZE, how, MakeSizeParam(width, height));
    }
    void OnWindowShown(bool shown) override { Deliver(WM_SHOWWINDOW, shown ? 1 : 0, 0); }
    void OnCompositionChanged() override { Deliver(WM_DWMCOMPOSITIONCHANGED, 0, 0); }

    void Deliver(unsigned message, WPARAM wParam, LPARAM lParam) {
        dialog_.DeliverMessage(window_, message, wParam, lParam);
    }

  private:
    CommonDlg& dialog_;
    IWindowHost* window_ = nullptr;
};

// The window of a template at the screen's DPI, not yet told to its dialog.
std::unique_ptr<IWindowHost> MakeTemplateWindow(IWindowSystem& system, IWindowHost* parent,
                                                const DialogTemplate& dialogTemplate, bool modal,
                                                IWindowHostEvents& router) {
    // The window is first requested at the template's size at 96 DPI, because its real DPI is read
    // only once it exists. E.g. kSetupDialogTemplate's 414 units across become 621 pixels.
    HostWindowRequest request;
    request.width = DialogUnitsToPixels(dialogTemplate.widthUnits, true, 96);
    request.height = DialogUnitsToPixels(dialogTemplate.heightUnits, false, 96);
    request.parent = parent;
    request.modal = modal;
    request.framed = dialogTemplate.captioned;
    std::unique_ptr<IWindowHost> window = system.CreateHostWindow(request, router);
    if (!window) {
        return nullptr;
    }
    const int dpi = window->GetDpi();
    // At any other DPI the window is placed at (0, 0) and resized to the template's size at that
    // DPI.
    if (dpi != 96) {
        window->MoveWindow(0, 0, DialogUnitsToPixels(dialogTemplate.widthUnits, true, dpi),
                           DialogUnitsToPixels(dialogTemplate.heightUnits, false, dpi));
    }
    return window;
}

// The window must still exist here; both callers release it only after these messages and the
// detach.
void EndWindow(CommonDlg& dialog, DialogMessageRouter& router) {
    router.Deliver(WM_DESTROY, 0, 0);
    router.Deliver(WM_NCDESTROY, 0, 0);
    dialog.DetachWindow();
}

class ModelessWindow final : public ModelessDialog {
  public:
    explicit ModelessWindow(CommonDlg& dialog) : dialog_(dialog), router_(dialog) {}
    ~ModelessWindow() override {
        if (window_) {
            EndWindow(dialog_, router_);
        }
    }

    bool Make(IWindowSystem& system, IWindowHost* parent, const DialogTemplate& dialogTemplate) {
        window_ = MakeTemplateWindow(system, parent, dialogTemplate, false, router_);
        if (!window_) {
            return false;
        }
        // The dialog is marked modeless before it receives its first message.
        dialog_.SetModeless(true);
        router_.Attach(window_.get());
        router_.Deliver(WM_CREATE, 0, 0);
        router_.Deliver(WM_INITDIALOG, 0, 0);
        return true;
    }

    IWindowHost* Window() const override { return window_.get(); }

  private:
    CommonDlg& dialog_;
    DialogMessageRouter router_;
    // Declared after router_, so it is destroyed before the router that receives its events.
    std::unique_ptr<IWindowHost> window_;
};

int RunOnUiThread(IWindowSystem& system, CommonDlg& dialog, IWindowHost* parent,
                  const DialogTemplate& dialogTemplate) {
    // The lambda captures these locals by reference; the caller blocks on result.get() until the
    // UI thread has set the value.
    std::promise<int> finished;
    std::future<int> result = finished.get_future();
    system.PostToUiThread(
        [&] { finished.set_value(DialogBoxModal(dialog, parent, dialogTemplate)); });
    return result.get();
}

}  // namespace

// MulDiv multiplies, then divides with rounding. E.g. 230 units down at 96 DPI give 230 × 13 / 8 =
// 373.75, which becomes 374 pixels.
int DialogUnitsToPixels(int units, bool across, int dpi) {
    return across ? MulDiv(units * kBaseUnitX, dpi, 4 * 96)
                  : MulDiv(units * kBaseUnitY, dpi, 8 * 96);
}

int DialogBoxModal(CommonDlg& dialog, IWindowHost* parent, const DialogTemplate& dialogTemplate) {
    IWindowSystem* system = GetWindowSystem();
    if (system == nullptr) {
        return -1;
    }
    // The posted call re-enters this function on the UI thread, where this check then passes.
    if (!system->IsUiThread()) {
        return RunOnUiThread(*system, dialog, parent, dialogTemplate);
    }
    DialogMessageRouter router(dialog);
    std::unique_ptr<IWindowHost> window =
        MakeTemplateWindow(*system, parent, dialogTemplate, true, router);
    if (!window) {
        return -1;
    }
    router.Attach(window.get());
    router.Deliver(WM_CREATE, 0, 0);
    router.Deliver(WM_INITDIALOG, 0, 0);
    window->Show(ShowMode::Show);
    // Blocks in the window system's modal loop. The window stays alive for the end messages below
    // and is released only after them.
    const int result = system->RunModal(*window);
    EndWindow(dialog, router);
    window.reset();
    return result;
}

std::unique_ptr<ModelessDialog> CreateDialogModeless(CommonDlg& dialog, IWindowHost* parent,
                                                     const DialogTemplate& dialogTemplate) {
    IWindowSystem* system = GetWindowSystem();
    if (system == nullptr) {
        return nullptr;
    }
    // On failure the unique_ptr destroys the ModelessWindow, whose destructor skips EndWindow
    // because no window was made.
    auto modeless = std::make_unique<ModelessWindow>(dialog);
    if (!modeless->Make(*system, parent, dialogTemplate)) {
        return nullptr;
    }
    return modeless;
}

}  // namespace norvik
