#pragma once

#include <gtk/gtk.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/window/GtkAccessibleControls.h"
#include "platform/window/WindowHost.h"
#include "platform/window/WindowSystem.h"

namespace norvik {

// A borderless GTK window whose client area shows one picture that the dialog draws, with the
// controls drawn into it as ATK objects for assistive technology. Frames and accessible items
// handed in from other threads are taken under a lock and applied by an idle callback on the
// GTK thread, which alone touches GTK.
class GtkWindowHost final : public IWindowHost {
  public:
    GtkWindowHost(const HostWindowRequest& request, IWindowHostEvents& events);
    ~GtkWindowHost() override;
    GtkWindowHost(const GtkWindowHost&) = delete;
    GtkWindowHost& operator=(const GtkWindowHost&) = delete;

    // Whether EndModal has run, and its result.
    bool Ended() const { return ended_; }
    int Result() const { return result_; }
    GtkWindow* Window() const { return GTK_WINDOW(window_); }
    // While a modal window runs, its owner takes no input (as a dialog's owner is disabled).
    void SetOwnerEnabled(bool enabled);

    PixelRect GetWindowRect() const override;
    int ClientWidth() const override;
    int ClientHeight() const override;
    int ScreenWidth() const override { return screenWidth_; }
    int ScreenHeight() const override { return screenHeight_; }
    int GetDpi() const override { return dpi_; }
    int ScaleFactor() const override { return scale_; }
    void MoveWindow(int x, int y, int width, int height) override;
    void ClientToScreen(int& x, int& y) const override;
    void Show(ShowMode mode) override;
    bool IsVisible() const override;
    void SetTitle(const std::wstring& title) override;
    void SetIcon(const unsigned char* png, std::size_t size) override;
    void SetTimer(int id, unsigned periodMs) override;
    void KillTimer(int id) override;
    void SetCapture() override;
    void ReleaseCapture() override;
    void BeginMoveDrag(int screenX, int screenY) override;
    void EndModal(int result) override;
    bool Present(const PixelSurface& frame, const PixelRect& area) override;
    bool PaintOnWindow(const std::function<void(DrawContext&)>& painter) override;
    ITextEntry* CreateTextEntry(const PixelRect& rect, const TextFont* font) override;
    IChildControl* CreatePushButton(int id, const PixelRect& rect,
                                    const std::wstring& text) override;
    IChildControl* CreateGroupBox(const PixelRect& rect, const std::wstring& text) override;
    ITableView* CreateTableView(const PixelRect& rect) override;
    ILineList* CreateLineList(const PixelRect& rect) override;
    void FocusChild(IChildControl* child) override;
    IChildControl* FocusedChild() const override;
    void SetAccessibleItems(const std::vector<AccessibleItem>& items) override;

  private:
    // The window's picture; idle callbacks keep it alive after the window is gone.
    struct Picture {
        std::mutex lock;
        std::unique_ptr<PixelSurface> pixels;
        std::atomic<bool> redrawQueued{false};
        GtkWidget* area = nullptr;  // GTK thread only; null once the window is destroyed
    };
    struct TimerTick {
        GtkWindowHost* host;
        int id;
    };
    // The latest accessible items; the idle callback that applies them outlives the window.
    struct AccessibleFeed {
        std::mutex lock;
        std::vector<AccessibleItem> latest;
        bool queued = false;
        GtkAccessibleControls* controls = nullptr;  // GTK thread only; null once the window is gone
    };

    static gboolean OnDraw(GtkWidget* widget, cairo_t* context, gpointer self);
    static gboolean OnButtonPress(GtkWidget* widget, GdkEventButton* event, gpointer self);
    static gboolean OnButtonRelease(GtkWidget* widget, GdkEventButton* event, gpointer self);
    static gboolean OnMotion(GtkWidget* widget, GdkEventMotion* event, gpointer self);
    static gboolean OnKeyPress(GtkWidget* widget, GdkEventKey* event, gpointer self);
    static gboolean OnDelete(GtkWidget* widget, GdkEvent* event, gpointer self);
    static gboolean OnConfigure(GtkWidget* widget, GdkEventConfigure* event, gpointer self);
    static gboolean OnWindowState(GtkWidget* widget, GdkEventWindowState* event, gpointer self);
    static void OnShowOrHide(GtkWidget* widget, gpointer self);
    static void OnCompositedChanged(GdkScreen* screen, gpointer self);
    static gboolean OnTimerTick(gpointer tick);

    // Puts a child control's widget at its client rectangle, shown, and keeps the control.
    template <typename Control>
    Control* PlaceChild(std::unique_ptr<Control> control, const PixelRect& rect);

    void ResizePicture(int width, int height);
    void QueueRedraw();
    bool OnGtkThread() const { return std::this_thread::get_id() == gtkThread_; }

    IWindowHostEvents& events_;
    const std::thread::id gtkThread_;
    GtkWindowHost* owner_ = nullptr;  // only for a modal window
    GtkWidget* window_ = nullptr;
    GtkWidget* layout_ = nullptr;  // holds the picture's area and the child controls over it
    GtkWidget* area_ = nullptr;
    std::vector<std::unique_ptr<IChildControl>> children_;
    std::vector<std::pair<IChildControl*, GtkWidget*>> childWidgets_;
    std::unique_ptr<GtkAccessibleControls> accessibles_;
    std::shared_ptr<AccessibleFeed> accessibleFeed_;
    PixelRect configured_;  // the place and size the last configure event reported
    bool iconified_ = false;
    std::shared_ptr<Picture> picture_;
    std::map<int, guint> timers_;
    mutable std::mutex geometryLock_;
    PixelRect rect_;
    int screenWidth_ = 0;
    int screenHeight_ = 0;
    int dpi_ = 96;
    int scale_ = 1;  // GDK's window scale, at most 2: the skin is drawn at 1× and 2×
    bool needsPaint_ = true;
    bool drawing_ = false;
    std::atomic<bool> ended_{false};
    std::atomic<int> result_{0};
};

}  // namespace norvik
