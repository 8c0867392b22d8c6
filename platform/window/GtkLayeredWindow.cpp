#include "platform/window/GtkLayeredWindow.h"

#include <cstring>

namespace norvik {

std::unique_ptr<GtkLayeredWindow> GtkLayeredWindow::Create(GtkWindow* owner) {
    GdkScreen* screen = gdk_screen_get_default();
    GdkVisual* visual = screen != nullptr ? gdk_screen_get_rgba_visual(screen) : nullptr;
    if (visual == nullptr) {
        return nullptr;
    }
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    // A shadow is nothing a screen reader should list: GTK leaves redundant windows out.
    atk_object_set_role(gtk_widget_get_accessible(window), ATK_ROLE_REDUNDANT_OBJECT);
    gtk_widget_set_visual(window, visual);
    gtk_widget_set_app_paintable(window, TRUE);
    gtk_window_set_decorated(GTK_WINDOW(window), FALSE);
    gtk_window_set_resizable(GTK_WINDOW(window), FALSE);
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(window), TRUE);
    gtk_window_set_skip_pager_hint(GTK_WINDOW(window), TRUE);
    gtk_window_set_accept_focus(GTK_WINDOW(window), FALSE);
    gtk_window_set_focus_on_map(GTK_WINDOW(window), FALSE);
    gtk_window_set_type_hint(GTK_WINDOW(window), GDK_WINDOW_TYPE_HINT_UTILITY);
    if (owner != nullptr) {
        gtk_window_set_transient_for(GTK_WINDOW(window), owner);
    }
    gtk_widget_realize(window);
    cairo_region_t* nothing = cairo_region_create();
    gtk_widget_input_shape_combine_region(window, nothing);
    cairo_region_destroy(nothing);
    return std::unique_ptr<GtkLayeredWindow>(new GtkLayeredWindow(window));
}

GtkLayeredWindow::GtkLayeredWindow(GtkWidget* window) : window_(window) {
    g_signal_connect(window_, "draw", G_CALLBACK(OnDraw), this);
}

GtkLayeredWindow::~GtkLayeredWindow() {
    gtk_widget_destroy(window_);
}

void GtkLayeredWindow::Update(const AlphaPicture& picture, int x, int y) {
    if (picture.width <= 0 || picture.height <= 0 ||
        picture.pixels.size() != static_cast<std::size_t>(picture.width) * picture.height) {
        return;
    }
    CairoSurfacePtr surface(
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, picture.width, picture.height));
    if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
        return;
    }
    cairo_surface_flush(surface.get());
    unsigned char* rows = cairo_image_surface_get_data(surface.get());
    const int stride = cairo_image_surface_get_stride(surface.get());
    for (int row = 0; row < picture.height; ++row) {
        std::memcpy(rows + row * stride,
                    picture.pixels.data() + static_cast<std::size_t>(row) * picture.width,
                    static_cast<std::size_t>(picture.width) * sizeof(std::uint32_t));
    }
    cairo_surface_mark_dirty(surface.get());
    picture_ = std::move(surface);
    gtk_widget_set_size_request(window_, picture.width, picture.height);
    gtk_window_resize(GTK_WINDOW(window_), picture.width, picture.height);
    gtk_window_move(GTK_WINDOW(window_), x, y);
    gtk_widget_queue_draw(window_);
}

void GtkLayeredWindow::Move(int x, int y) {
    gtk_window_move(GTK_WINDOW(window_), x, y);
}

void GtkLayeredWindow::SetShown(bool shown) {
    gtk_widget_set_visible(window_, shown);
}

gboolean GtkLayeredWindow::OnDraw(GtkWidget*, cairo_t* context, gpointer self) {
    auto* window = static_cast<GtkLayeredWindow*>(self);
    CairoStateGuard guard(context);
    cairo_set_operator(context, CAIRO_OPERATOR_SOURCE);
    if (window->picture_) {
        cairo_set_source_surface(context, window->picture_.get(), 0, 0);
    } else {
        cairo_set_source_rgba(context, 0, 0, 0, 0);
    }
    cairo_paint(context);
    return TRUE;
}

}  // namespace norvik
