/*
 * Shows a translucent picture, such as a shadow, in an override-redirect popup that takes no input
 * and keeps itself just below an owner window. Create builds and realizes the popup. The
 * constructor hooks drawing, the owner's map signal and an X event filter on the root window.
 * Update copies the picture into a Cairo surface that OnDraw paints. Every Update, Move, show,
 * owner map and owner restack ends in StayBelowOwner. The owner is held through a GObject weak
 * pointer, so once the owner is destroyed the restacking simply stops.
 */
#include "platform/window/GtkLayeredWindow.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

#include <cstring>

#include "platform/window/X11Stacking.h"

namespace norvik {

std::unique_ptr<GtkLayeredWindow> GtkLayeredWindow::Create(GtkWindow* owner,
                                                           const std::string& className) {
    // Without an RGBA visual the alpha could not show, so Create returns null and the caller does
    // without the window.
    GdkScreen* screen = gdk_screen_get_default();
    GdkVisual* visual = screen != nullptr ? gdk_screen_get_rgba_visual(screen) : nullptr;
    if (visual == nullptr) {
        return nullptr;
    }
    // A popup is override-redirect: no frame, no focus and no place in the window manager's
    // stacking, which would otherwise put a framed shadow above the window it shades.
    GtkWidget* window = gtk_window_new(GTK_WINDOW_POPUP);
    // A shadow is nothing a screen reader should list: GTK leaves redundant windows out.
    atk_object_set_role(gtk_widget_get_accessible(window), ATK_ROLE_REDUNDANT_OBJECT);
    // The visual must be set before the window is realized below.
    gtk_widget_set_visual(window, visual);
    gtk_widget_set_app_paintable(window, TRUE);
    gtk_window_set_accept_focus(GTK_WINDOW(window), FALSE);
    gtk_window_set_focus_on_map(GTK_WINDOW(window), FALSE);
    // Realized here so the X window exists for the class name and the input shape.
    gtk_widget_realize(window);
    SetX11ClassName(window, className.c_str());
    // An empty input region lets every pointer event fall through to the windows beneath.
    cairo_region_t* nothing = cairo_region_create();
    gtk_widget_input_shape_combine_region(window, nothing);
    cairo_region_destroy(nothing);
    return std::unique_ptr<GtkLayeredWindow>(
        new GtkLayeredWindow(window, owner != nullptr ? GTK_WIDGET(owner) : nullptr));
}

GtkLayeredWindow::GtkLayeredWindow(GtkWidget* window, GtkWidget* owner)
    : window_(window), owner_(owner) {
    g_signal_connect(window_, "draw", G_CALLBACK(OnDraw), this);
    if (owner_ != nullptr) {
        // The weak pointer nulls owner_ when the owner is finalized. The destructor undoes the
        // hooks only while it is still set.
        g_object_add_weak_pointer(G_OBJECT(owner_), reinterpret_cast<gpointer*>(&owner_));
        // Connected after GTK's own map handler, so the owner is already mapped when
        // StayBelowOwner checks.
        g_signal_connect_after(owner_, "map", G_CALLBACK(OnOwnerMapped), this);
        // Restacking the owner's frame shows only in the root's substructure events.
        GdkWindow* root = gdk_screen_get_root_window(gtk_widget_get_screen(window_));
        // The substructure mask is added to the root's current events rather than replacing them.
        gdk_window_set_events(
            root, static_cast<GdkEventMask>(gdk_window_get_events(root) | GDK_SUBSTRUCTURE_MASK));
        gdk_window_add_filter(root, OnRootEvent, this);
    }
}

GtkLayeredWindow::~GtkLayeredWindow() {
    if (owner_ != nullptr) {
        // Handlers and the filter are removed before the popup is destroyed, so no callback
        // reaches a deleted object.
        g_signal_handlers_disconnect_by_data(owner_, this);
        g_object_remove_weak_pointer(G_OBJECT(owner_), reinterpret_cast<gpointer*>(&owner_));
        gdk_window_remove_filter(gdk_screen_get_root_window(gtk_widget_get_screen(window_)),
                                 OnRootEvent, this);
    }
    gtk_widget_destroy(window_);
}

void GtkLayeredWindow::Update(const AlphaPicture& picture, int x, int y) {
    // A malformed picture is ignored and the old one stays. Example: 4 by 3 needs exactly 12
    // pixels.
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() != static_cast<std::size_t>(picture.width) * picture.height) {
        return;
    }
    CairoSurfacePtr surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, picture.width, picture.height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        return;
    }
    // Cairo requires a flush before its data is written directly, and mark_dirty after.
    cairo_surface_flush(surface.get());
    unsigned char* rows = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    // Copied row by row because Cairo's stride may be wider than width times 4 bytes.
    for (int row = 0; row < picture.height; ++row) {
        std::memcpy(rows + row * stride,
                    picture.pixels.data() + static_cast<std::size_t>(row) * picture.width,
                    static_cast<std::size_t>(picture.width) * sizeof(std::uint32_t));
    }
    cairo_surface_mark_dirty(surface.get());
    picture_ = std::move(surface);
    // Both the size request and the resize are set, so the popup takes exactly the picture's size.
    gtk_widget_set_size_request(window_, picture.width, picture.height);
    gtk_window_resize(GTK_WINDOW(window_), picture.width, picture.height);
    gtk_window_move(GTK_WINDOW(window_), x, y);
    gtk_widget_queue_draw(window_);
    StayBelowOwner();
}

void GtkLayeredWindow::Move(int x, int y) {
    gtk_window_move(GTK_WINDOW(window_), x, y);
    StayBelowOwner();
}

void GtkLayeredWindow::SetShown(bool shown) {
    gtk_widget_set_visible(window_, shown);
    if (shown) {
        StayBelowOwner();
    }
}

void GtkLayeredWindow::StayBelowOwner() {
    // Restacking needs both windows mapped; otherwise it waits for the next map, move or owner
    // event.
    if (owner_ == nullptr || !gtk_widget_get_mapped(window_) || !gtk_widget_get_mapped(owner_)) {
        return;
    }
    X11StackJustBelow(window_, X11StackingWindow(owner_));
}

gboolean GtkLayeredWindow::OnDraw(GtkWidget*, cairo_t* context, gpointer self) {
    auto* window = static_cast<GtkLayeredWindow*>(self);
    CairoStateGuard guard(context);
    // SOURCE replaces the pixels, alpha included, instead of blending over old content. With no
    // picture, the window paints fully transparent.
    cairo_set_operator(context, CAIRO_OPERATOR_SOURCE);
    if (window->picture_) {
        cairo_set_source_surface(context, window->picture_.get(), 0, 0);
    } else {
        cairo_set_source_rgba(context, 0, 0, 0, 0);
    }
    cairo_paint(context);
    return TRUE;
}

// A restack or map of the owner's frame (the window manager raising it, a click, a restore)
// takes the shadow along; the shadow's own restacking reports only the shadow.
GdkFilterReturn GtkLayeredWindow::OnRootEvent(GdkXEvent* xevent, GdkEvent*, gpointer self) {
    auto* window = static_cast<GtkLayeredWindow*>(self);
    const XEvent* event = static_cast<const XEvent*>(xevent);
    // The root filter sees events for every window, so only the owner's stacking window counts.
    // The non-zero test keeps a zero id from matching.
    if ((event->type == ConfigureNotify || event->type == MapNotify) && window->owner_ != nullptr) {
        const Window changed =
            event->type == ConfigureNotify ? event->xconfigure.window : event->xmap.window;
        if (changed != 0 && changed == X11StackingWindow(window->owner_)) {
            window->StayBelowOwner();
        }
    }
    // GDK still processes every event after this filter.
    return GDK_FILTER_CONTINUE;
}

void GtkLayeredWindow::OnOwnerMapped(GtkWidget*, gpointer self) {
    static_cast<GtkLayeredWindow*>(self)->StayBelowOwner();
}

}  // namespace norvik
