#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "platform/window/AccessibleItem.h"
#include "platform/window/ChildControls.h"
#include "platform/window/DrawContext.h"
#include "platform/window/PixelRect.h"
#include "platform/window/PixelSurface.h"
#include "platform/window/TextFont.h"

namespace norvik {

// Keys a dialog answers: Enter, Space and Escape, and Tab and Shift+Tab (BackTab), which move
// the keyboard's focus.
enum class HostKey { Enter, Escape, Space, Tab, BackTab };

enum class ShowMode { Show, Hide, Minimize, Restore };

// How a window's size changed: an ordinary size, or minimised, or maximised.
enum class SizeKind { Restored, Minimized, Maximized };

// What a window host tells its dialog. Every call arrives on the UI thread; coordinates are
// client pixels (negative or beyond the client size while the mouse is captured outside).
class IWindowHostEvents {
  public:
    virtual ~IWindowHostEvents() = default;

    virtual void OnMouseMove(int x, int y, bool leftButtonDown) = 0;
    virtual void OnLeftButtonDown(int x, int y) = 0;
    virtual void OnLeftButtonUp(int x, int y) = 0;
    // True when the dialog took the key; otherwise the window gives it its own meaning.
    virtual bool OnKey(HostKey key) = 0;
    virtual void OnTimer(int id) = 0;
    // The user asked to close the window (a close key or the window manager); nothing closes
    // unless the dialog ends itself.
    virtual void OnCloseRequest() = 0;
    // The window's picture is needed (first shown, or grown) and must be drawn anew.
    virtual void OnPaintRequest() = 0;
    // A push button among the window's child controls was clicked, or assistive technology
    // pressed a pressable accessible item (id is its key).
    virtual void OnCommand(int id) = 0;
    // The window's top-left corner moved to the screen point.
    virtual void OnWindowMoved(int x, int y) = 0;
    // The window got a new client size, or was minimised, maximised or restored.
    virtual void OnWindowSized(SizeKind kind, int width, int height) = 0;
    // The window was shown or hidden.
    virtual void OnWindowShown(bool shown) = 0;
    // The screen started or stopped compositing windows (IWindowSystem::IsComposited).
    virtual void OnCompositionChanged() = 0;
};

// One borderless top-level window as the skinned dialogs need it. Present, PaintOnWindow and
// the read-only queries may be called from any thread; everything else on the UI thread only.
class IWindowHost {
  public:
    virtual ~IWindowHost() = default;

    // The window's rectangle in screen pixels (it has no frame: the client area).
    virtual PixelRect GetWindowRect() const = 0;
    // The client size in pixels.
    virtual int ClientWidth() const = 0;
    virtual int ClientHeight() const = 0;
    // The size of the screen the window is on.
    virtual int ScreenWidth() const = 0;
    virtual int ScreenHeight() const = 0;
    // Pixels per logical inch of the window's screen (96 at normal size).
    virtual int GetDpi() const = 0;
    // Pixels of the window's picture per client pixel, each way: 2 on a doubled screen, else 1.
    // Frames drawn at this scale are shown pixel for pixel.
    virtual int ScaleFactor() const = 0;

    // Moves the window to (x, y) in screen pixels and gives it the client size.
    virtual void MoveWindow(int x, int y, int width, int height) = 0;
    // Turns a client point into a screen point.
    virtual void ClientToScreen(int& x, int& y) const = 0;
    virtual void Show(ShowMode mode) = 0;
    virtual bool IsVisible() const = 0;
    virtual void SetTitle(const std::wstring& title) = 0;
    // The window's icon from a PNG file in memory (with alpha); an unreadable one is ignored.
    virtual void SetIcon(const unsigned char* png, std::size_t size) = 0;

    // Calls OnTimer(id) every period until KillTimer; setting an id again restarts it.
    virtual void SetTimer(int id, unsigned periodMs) = 0;
    virtual void KillTimer(int id) = 0;

    // Keeps mouse events coming to this window while the button is held, even outside it.
    virtual void SetCapture() = 0;
    virtual void ReleaseCapture() = 0;
    // Lets the user drag the window with the pressed mouse button from this screen point.
    virtual void BeginMoveDrag(int screenX, int screenY) = 0;

    // Ends the modal run of this window with the result.
    virtual void EndModal(int result) = 0;

    // Copies the area of the frame to the same place of the window's picture and shows it.
    // False when the window can no longer be drawn.
    virtual bool Present(const PixelSurface& frame, const PixelRect& area) = 0;
    // Lets painter draw on the window's picture itself, then shows it. False when the window can
    // no longer be drawn (painter is not called).
    virtual bool PaintOnWindow(const std::function<void(DrawContext&)>& painter) = 0;

    // Child controls of the system's own, placed at client rectangles over the picture and shown
    // at first. The window owns them until it is destroyed. UI thread only.
    virtual ITextEntry* CreateTextEntry(const PixelRect& rect, const TextFont* font) = 0;
    // Sends OnCommand(id) when clicked.
    virtual IChildControl* CreatePushButton(int id, const PixelRect& rect,
                                            const std::wstring& text) = 0;
    // A frame with a caption around other controls.
    virtual IChildControl* CreateGroupBox(const PixelRect& rect, const std::wstring& text) = 0;
    virtual ITableView* CreateTableView(const PixelRect& rect) = 0;
    virtual ILineList* CreateLineList(const PixelRect& rect) = 0;
    // Gives the keyboard to one of this window's child controls, or to its picture (null).
    // UI thread.
    virtual void FocusChild(IChildControl* child) = 0;
    // The child control that has the keyboard; null when the picture or nothing has it. UI thread.
    virtual IChildControl* FocusedChild() const = 0;

    // The controls the picture shows, in reading order, for assistive technology; replaces the
    // last list. Any thread; the latest list wins.
    virtual void SetAccessibleItems(const std::vector<AccessibleItem>& items) = 0;
};

}  // namespace norvik
