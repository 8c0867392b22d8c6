/*
 * Hosts a window on GTK 3: a top-level window holds a GtkFixed, with the skin drawing area at its
 * origin and native child controls placed above it. The window is drawn into a shared Picture
 * under its lock, possibly from another thread, and QueueRedraw gets a draw queued on the GTK
 * thread, where OnDraw paints the pixels. Accessible items travel the same way through a shared
 * AccessibleFeed, coalesced to the latest list. GTK signals become IWindowHostEvents calls, and
 * the window rectangle sits under geometryLock_ for readers on any thread.
 */
#include "platform/window/GtkWindowHost.h"

#include <algorithm>
#include <cmath>

#include "platform/TextCodec.h"
#include "platform/window/GtkChildControls.h"
#include "platform/window/GtkSkinArea.h"
#include "platform/window/GtkWindowSystem.h"

namespace norvik {
namespace {

// The primary monitor's size, or the first monitor's when none is primary; 0 by 0 without a
// display or monitor.
void MeasureScreen(int& width, int& height) {
    width = 0;
    height = 0;
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) {
        return;
    }
    GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
    if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) {
        monitor = gdk_display_get_monitor(display, 0);
    }
    if (monitor == nullptr) {
        return;
    }
    GdkRectangle geometry;
    gdk_monitor_get_geometry(monitor, &geometry);
    width = geometry.width;
    height = geometry.height;
}

int ScreenDpi() {
    const double resolution = gdk_screen_get_resolution(gdk_screen_get_default());
    // GDK reports no resolution as a negative value, which falls back to 96. Otherwise it is
    // rounded, e.g. 120.4 gives 120.
    return resolution > 0 ? static_cast<int>(std::lround(resolution)) : 96;
}

int ClientCoordinate(double value) {
    // floor rather than truncation: -0.5 gives -1, not 0, so points left of or above the area stay
    // negative.
    return static_cast<int>(std::floor(value));
}

}  // namespace

GtkWindowHost::GtkWindowHost(const HostWindowRequest& request, IWindowHostEvents& events)
    : events_(events),
      gtkThread_(std::this_thread::get_id()),
      accessibleFeed_(std::make_shared<AccessibleFeed>()),
      picture_(std::make_shared<Picture>()),
      rect_{0, 0, request.width, request.height},
      dpi_(ScreenDpi()) {
    MeasureScreen(screenWidth_, screenHeight_);
    window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    // Keeps the scale between 1 and 2: a factor of 3 is used as 2.
    scale_ = std::clamp(gtk_widget_get_scale_factor(window_), 1, 2);
    gtk_window_set_decorated(GTK_WINDOW(window_), request.framed);
    gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
    gtk_window_set_title(GTK_WINDOW(window_), ToNarrow(request.title).c_str());
    // Only a GtkWindowHost parent makes the window transient. When the request is also modal, the
    // parent is kept for SetOwnerEnabled.
    if (auto* parent = dynamic_cast<GtkWindowHost*>(request.parent)) {
        gtk_window_set_transient_for(GTK_WINDOW(window_), parent->Window());
        if (request.modal) {
            owner_ = parent;
        }
    }

    layout_ = gtk_fixed_new();
    gtk_container_add(GTK_CONTAINER(window_), layout_);
    gtk_widget_show(layout_);
    area_ = NewSkinArea();
    gtk_widget_set_size_request(area_, request.width, request.height);
    gtk_widget_add_events(
        area_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK);
    gtk_fixed_put(GTK_FIXED(layout_), area_, 0, 0);
    gtk_widget_show(area_);
    // Set so that redraws posted from other threads know which widget to queue.
    picture_->area = area_;
    ResizePicture(request.width, request.height);
    // The feed points at the controls, so posted accessible updates can reach them.
    accessibles_ = std::make_unique<GtkAccessibleControls>(area_, events_);
    accessibleFeed_->controls = accessibles_.get();

    g_signal_connect(area_, "draw", G_CALLBACK(OnDraw), this);
    g_signal_connect(area_, "button-press-event", G_CALLBACK(OnButtonPress), this);
    g_signal_connect(area_, "button-release-event", G_CALLBACK(OnButtonRelease), this);
    g_signal_connect(area_, "motion-notify-event", G_CALLBACK(OnMotion), this);
    g_signal_connect(window_, "key-press-event", G_CALLBACK(OnKeyPress), this);
    g_signal_connect(window_, "delete-event", G_CALLBACK(OnDelete), this);
    g_signal_connect(window_, "configure-event", G_CALLBACK(OnConfigure), this);
    g_signal_connect(window_, "window-state-event", G_CALLBACK(OnWindowState), this);
    g_signal_connect_after(window_, "show", G_CALLBACK(OnShowOrHide), this);
    g_signal_connect_after(window_, "hide", G_CALLBACK(OnShowOrHide), this);
    g_signal_connect(gtk_widget_get_screen(window_), "composited-changed",
                     G_CALLBACK(OnCompositedChanged), this);
}

GtkWindowHost::~GtkWindowHost() {
    // Timers go first so no tick reaches a half-destroyed host. Removing each source frees its
    // TimerTick through the destroy notify.
    for (const auto& [id, source] : timers_) {
        g_source_remove(source);
    }
    // Posted lambdas hold the picture and the feed by shared_ptr and may run after the host is
    // gone. Nulled fields make them do nothing.
    picture_->area = nullptr;
    accessibleFeed_->controls = nullptr;
    accessibles_.reset();
    g_signal_handlers_disconnect_by_data(gtk_widget_get_screen(window_), this);
    g_signal_handlers_disconnect_by_data(window_, this);
    children_.clear();
    gtk_widget_destroy(window_);
}

// Only a modal host has an owner; the owner's whole window turns insensitive or sensitive.
void GtkWindowHost::SetOwnerEnabled(bool enabled) {
    if (owner_ != nullptr) {
        gtk_widget_set_sensitive(owner_->window_, enabled);
    }
}

PixelRect GtkWindowHost::GetWindowRect() const {
    std::lock_guard<std::mutex> lock(geometryLock_);
    return rect_;
}

int GtkWindowHost::ClientWidth() const {
    return GetWindowRect().Width();
}

int GtkWindowHost::ClientHeight() const {
    return GetWindowRect().Height();
}

// The rectangle is stored first under the lock. Example: MoveWindow(100, 50, 400, 300) stores
// {100, 50, 500, 350}, and ClientWidth then gives 400.
void GtkWindowHost::MoveWindow(int x, int y, int width, int height) {
    {
        std::lock_guard<std::mutex> lock(geometryLock_);
        rect_ = {x, y, x + width, y + height};
    }
    gtk_widget_set_size_request(area_, width, height);
    gtk_widget_set_size_request(layout_, width, height);
    gtk_window_resize(GTK_WINDOW(window_), width, height);
    gtk_window_move(GTK_WINDOW(window_), x, y);
    ResizePicture(width, height);
}

// Before the area is realized, the stored window rectangle stands in for its origin.
void GtkWindowHost::ClientToScreen(int& x, int& y) const {
    GdkWindow* gdkWindow = gtk_widget_get_window(area_);
    int originX = 0;
    int originY = 0;
    if (gdkWindow != nullptr) {
        gdk_window_get_origin(gdkWindow, &originX, &originY);
    } else {
        const PixelRect rect = GetWindowRect();
        originX = rect.left;
        originY = rect.top;
    }
    x += originX;
    y += originY;
}

void GtkWindowHost::Show(ShowMode mode) {
    switch (mode) {
        case ShowMode::Show:
            gtk_widget_show(window_);
            gtk_window_present(GTK_WINDOW(window_));
            break;
        case ShowMode::Hide:
            // Gone from the screen at once, even when the UI thread then waits a while.
            gtk_widget_hide(window_);
            gdk_display_flush(gtk_widget_get_display(window_));
            break;
        case ShowMode::Minimize:
            gtk_window_iconify(GTK_WINDOW(window_));
            break;
        case ShowMode::Restore:
            gtk_window_deiconify(GTK_WINDOW(window_));
            gtk_window_present(GTK_WINDOW(window_));
            break;
    }
}

bool GtkWindowHost::IsVisible() const {
    return gtk_widget_get_visible(window_);
}

void GtkWindowHost::SetTitle(const std::wstring& title) {
    gtk_window_set_title(GTK_WINDOW(window_), ToNarrow(title).c_str());
}

void GtkWindowHost::SetIcon(const unsigned char* png, std::size_t size) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (loader == nullptr) {
        return;
    }
    // The pixbuf belongs to the loader, and the window keeps its own reference, so the loader
    // alone is unreffed.
    const bool read = gdk_pixbuf_loader_write(loader, png, size, nullptr) &&
                      gdk_pixbuf_loader_close(loader, nullptr);
    if (GdkPixbuf* icon = read ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr) {
        gtk_window_set_icon(GTK_WINDOW(window_), icon);
    }
    g_object_unref(loader);
}

void GtkWindowHost::SetTimer(int id, unsigned periodMs) {
    // KillTimer first, so setting an id that is already in use replaces its timer instead of
    // adding a second one.
    KillTimer(id);
    auto* tick = new TimerTick{this, id};
    timers_[id] = g_timeout_add_full(G_PRIORITY_DEFAULT, periodMs, OnTimerTick, tick,
                                     [](gpointer data) { delete static_cast<TimerTick*>(data); });
}

// An unknown id does nothing.
void GtkWindowHost::KillTimer(int id) {
    auto found = timers_.find(id);
    if (found != timers_.end()) {
        g_source_remove(found->second);
        timers_.erase(found);
    }
}

// The X server grabs the pointer for the window on every press until the release, so the
// release always comes back here without a grab of our own.
void GtkWindowHost::SetCapture() {}

void GtkWindowHost::ReleaseCapture() {}

void GtkWindowHost::BeginMoveDrag(int screenX, int screenY) {
    // Button 1 and the current event's time, since the drag starts from a left press.
    gtk_window_begin_move_drag(GTK_WINDOW(window_), 1, screenX, screenY,
                               gtk_get_current_event_time());
}

// Wakes the default main context so that any wait on it returns and can see ended_.
void GtkWindowHost::EndModal(int result) {
    result_ = result;
    ended_ = true;
    g_main_context_wakeup(nullptr);
}

// Fails without copying when there is no picture or it has zero width. The redraw is queued after
// the lock is released.
bool GtkWindowHost::Present(const PixelSurface& frame, const PixelRect& area) {
    {
        std::lock_guard<std::mutex> lock(picture_->lock);
        if (!picture_->pixels || picture_->pixels->Width() == 0) {
            return false;
        }
        picture_->pixels->CopyAreaFrom(frame, area);
    }
    QueueRedraw();
    return true;
}

// The painter runs under the picture lock, which is not recursive, so it must not call Present,
// PaintOnWindow or ResizePicture.
bool GtkWindowHost::PaintOnWindow(const std::function<void(DrawContext&)>& painter) {
    {
        std::lock_guard<std::mutex> lock(picture_->lock);
        if (!picture_->pixels || picture_->pixels->Width() == 0) {
            return false;
        }
        DrawContext context(*picture_->pixels);
        painter(context);
    }
    QueueRedraw();
    return true;
}

// The widget is put at rect in window coordinates and shown. The host keeps the control in
// children_ and its widget in childWidgets_ for focus lookups, and returns a pointer it still
// owns.
template <typename Control>
Control* GtkWindowHost::PlaceChild(std::unique_ptr<Control> control, const PixelRect& rect) {
    GtkWidget* widget = control->Widget();
    gtk_widget_set_size_request(widget, rect.Width(), rect.Height());
    gtk_fixed_put(GTK_FIXED(layout_), widget, rect.left, rect.top);
    gtk_widget_show(widget);
    Control* placed = control.get();
    childWidgets_.emplace_back(placed, widget);
    children_.push_back(std::move(control));
    return placed;
}

// A null or unknown child sends the focus to the drawing area.
void GtkWindowHost::FocusChild(IChildControl* child) {
    GtkWidget* target = area_;
    for (const auto& [control, widget] : childWidgets_) {
        if (control == child) {
            target = widget;
        }
    }
    gtk_widget_grab_focus(target);
}

IChildControl* GtkWindowHost::FocusedChild() const {
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(window_));
    for (const auto& [control, widget] : childWidgets_) {
        // Matches the child's widget itself or any widget inside it that holds the focus.
        if (focus != nullptr && (focus == widget || gtk_widget_is_ancestor(focus, widget))) {
            return control;
        }
    }
    return nullptr;
}

// An unchanged list is dropped. While a post is pending, only the latest list is replaced, so
// three calls before the GTK thread runs give one Apply with the third list.
void GtkWindowHost::SetAccessibleItems(const std::vector<AccessibleItem>& items) {
    {
        std::lock_guard<std::mutex> lock(accessibleFeed_->lock);
        if (items == accessibleFeed_->latest) {
            return;
        }
        accessibleFeed_->latest = items;
        if (accessibleFeed_->queued) {
            return;
        }
        accessibleFeed_->queued = true;
    }
    // The lambda keeps the feed alive and checks controls, which the destructor nulls.
    PostToGtkThread([feed = accessibleFeed_] {
        std::vector<AccessibleItem> items;
        {
            std::lock_guard<std::mutex> lock(feed->lock);
            feed->queued = false;
            items = feed->latest;
        }
        if (feed->controls != nullptr) {
            feed->controls->Apply(items);
        }
    });
}

ITextEntry* GtkWindowHost::CreateTextEntry(const PixelRect& rect, const TextFont* font) {
    return PlaceChild(std::make_unique<GtkTextEntry>(font), rect);
}

IChildControl* GtkWindowHost::CreatePushButton(int id, const PixelRect& rect,
                                               const std::wstring& text) {
    return PlaceChild(std::make_unique<GtkPushButton>(id, text, events_), rect);
}

IChildControl* GtkWindowHost::CreateGroupBox(const PixelRect& rect, const std::wstring& text) {
    return PlaceChild(std::make_unique<GtkGroupBox>(text), rect);
}

ITableView* GtkWindowHost::CreateTableView(const PixelRect& rect) {
    return PlaceChild(std::make_unique<GtkTableView>(), rect);
}

ILineList* GtkWindowHost::CreateLineList(const PixelRect& rect) {
    return PlaceChild(std::make_unique<GtkLineList>(), rect);
}

// A picture of the same size is kept. Otherwise MakeWindowPicture gets the old one and the scale,
// and needsPaint_ makes the next draw ask for a full paint.
void GtkWindowHost::ResizePicture(int width, int height) {
    std::lock_guard<std::mutex> lock(picture_->lock);
    if (picture_->pixels && picture_->pixels->Width() == width &&
        picture_->pixels->Height() == height) {
        return;
    }
    picture_->pixels = MakeWindowPicture(width, height, picture_->pixels.get(), scale_);
    needsPaint_ = true;
}

void GtkWindowHost::QueueRedraw() {
    // On the GTK thread the draw is queued directly, except inside OnDraw, where the draw in
    // progress already paints the latest pixels.
    if (OnGtkThread()) {
        if (!drawing_ && picture_->area != nullptr) {
            gtk_widget_queue_draw(picture_->area);
        }
        return;
    }
    // exchange lets only the first caller post, so at most one redraw is pending at a time.
    if (picture_->redrawQueued.exchange(true)) {
        return;
    }
    PostToGtkThread([picture = picture_] {
        picture->redrawQueued = false;
        if (picture->area != nullptr) {
            gtk_widget_queue_draw(picture->area);
        }
    });
}

gboolean GtkWindowHost::OnDraw(GtkWidget*, cairo_t* context, gpointer self) {
    auto* host = static_cast<GtkWindowHost*>(self);
    host->drawing_ = true;
    // The paint request runs before the lock is taken, since its handler may call Present, which
    // takes the same lock.
    if (host->needsPaint_) {
        host->needsPaint_ = false;
        host->events_.OnPaintRequest();
    }
    {
        std::lock_guard<std::mutex> lock(host->picture_->lock);
        const PixelSurface& pixels = *host->picture_->pixels;
        if (pixels.Cairo() != nullptr) {
            // Pending drawing is flushed into the surface before Cairo reads it.
            pixels.Flush();
            cairo_set_source_surface(context, pixels.Cairo(), 0, 0);
            cairo_paint(context);
        }
    }
    host->drawing_ = false;
    return TRUE;
}

gboolean GtkWindowHost::OnButtonPress(GtkWidget*, GdkEventButton* event, gpointer self) {
    // A double click also arrives as two plain presses; its extra event is not a press.
    if (event->type == GDK_BUTTON_PRESS && event->button == 1) {
        static_cast<GtkWindowHost*>(self)->events_.OnLeftButtonDown(ClientCoordinate(event->x),
                                                                    ClientCoordinate(event->y));
    }
    return TRUE;
}

gboolean GtkWindowHost::OnButtonRelease(GtkWidget*, GdkEventButton* event, gpointer self) {
    // A release of the left button is reported even when its press was a double click's extra
    // event.
    if (event->button == 1) {
        static_cast<GtkWindowHost*>(self)->events_.OnLeftButtonUp(ClientCoordinate(event->x),
                                                                  ClientCoordinate(event->y));
    }
    return TRUE;
}

gboolean GtkWindowHost::OnMotion(GtkWidget*, GdkEventMotion* event, gpointer self) {
    // The flag reports whether the left button is held during the move.
    static_cast<GtkWindowHost*>(self)->events_.OnMouseMove(ClientCoordinate(event->x),
                                                           ClientCoordinate(event->y),
                                                           (event->state & GDK_BUTTON1_MASK) != 0);
    return TRUE;
}

gboolean GtkWindowHost::OnKeyPress(GtkWidget*, GdkEventKey* event, gpointer self) {
    auto* host = static_cast<GtkWindowHost*>(self);
    // The default mask leaves out lock keys such as Caps Lock, so they do not make keys count as
    // modified.
    const guint modifiers = event->state & gtk_accelerator_get_default_mod_mask();
    // Keys with Ctrl, Alt or the like are the window manager's or a child control's.
    if ((modifiers & ~GDK_SHIFT_MASK) != 0) {
        return FALSE;
    }
    HostKey key;
    switch (event->keyval) {
        case GDK_KEY_Escape:
            key = HostKey::Escape;
            break;
        case GDK_KEY_Return:
        case GDK_KEY_KP_Enter:
            key = HostKey::Enter;
            break;
        case GDK_KEY_Tab:
        case GDK_KEY_KP_Tab:
            // Shift+Tab usually arrives as ISO_Left_Tab, but a Tab keyval with Shift is also taken
            // as a back tab.
            key = (modifiers & GDK_SHIFT_MASK) != 0 ? HostKey::BackTab : HostKey::Tab;
            break;
        case GDK_KEY_ISO_Left_Tab:
            key = HostKey::BackTab;
            break;
        case GDK_KEY_space:
        case GDK_KEY_KP_Space:
            // A space typed into the folder entry is the entry's.
            if (host->FocusedChild() != nullptr) {
                return FALSE;
            }
            key = HostKey::Space;
            break;
        default:
            return FALSE;
    }
    // Keys the handler does not take go on to GTK.
    return host->events_.OnKey(key) ? TRUE : FALSE;
}

gboolean GtkWindowHost::OnDelete(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<GtkWindowHost*>(self)->events_.OnCloseRequest();
    // TRUE stops GTK from destroying the window; the handler decides what closing means.
    return TRUE;
}

gboolean GtkWindowHost::OnConfigure(GtkWidget*, GdkEventConfigure* event, gpointer self) {
    auto* host = static_cast<GtkWindowHost*>(self);
    {
        std::lock_guard<std::mutex> lock(host->geometryLock_);
        const int width = host->rect_.Width();
        const int height = host->rect_.Height();
        // Only the position comes from the event; the size stays as MoveWindow set it. A window of
        // 400 by 300 moved to (20, 30) becomes {20, 30, 420, 330}.
        host->rect_ = {event->x, event->y, event->x + width, event->y + height};
    }
    // configured_ holds the last event's geometry, so moves and sizes are reported only on change,
    // and sizes always as Restored.
    const PixelRect old = host->configured_;
    host->configured_ = {event->x, event->y, event->x + event->width, event->y + event->height};
    if (old.left != event->x || old.top != event->y) {
        host->events_.OnWindowMoved(event->x, event->y);
    }
    if (old.Width() != event->width || old.Height() != event->height) {
        host->events_.OnWindowSized(SizeKind::Restored, event->width, event->height);
    }
    // FALSE lets GTK handle the configure event as well.
    return FALSE;
}

gboolean GtkWindowHost::OnWindowState(GtkWidget*, GdkEventWindowState* event, gpointer self) {
    auto* host = static_cast<GtkWindowHost*>(self);
    const bool iconified = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    const bool maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    // Reports when iconification flips or the maximized bit changes. Minimized wins over
    // maximized, and the size comes from the stored rectangle.
    if (iconified != host->iconified_ || (event->changed_mask & GDK_WINDOW_STATE_MAXIMIZED)) {
        host->iconified_ = iconified;
        const SizeKind kind = iconified   ? SizeKind::Minimized
                              : maximized ? SizeKind::Maximized
                                          : SizeKind::Restored;
        host->events_.OnWindowSized(kind, host->ClientWidth(), host->ClientHeight());
    }
    return FALSE;
}

void GtkWindowHost::OnShowOrHide(GtkWidget* widget, gpointer self) {
    static_cast<GtkWindowHost*>(self)->events_.OnWindowShown(gtk_widget_get_visible(widget));
}

void GtkWindowHost::OnCompositedChanged(GdkScreen*, gpointer self) {
    static_cast<GtkWindowHost*>(self)->events_.OnCompositionChanged();
}

gboolean GtkWindowHost::OnTimerTick(gpointer data) {
    const auto* tick = static_cast<TimerTick*>(data);
    tick->host->events_.OnTimer(tick->id);
    // The timer repeats until KillTimer or the destructor removes its source.
    return G_SOURCE_CONTINUE;
}

}  // namespace norvik
