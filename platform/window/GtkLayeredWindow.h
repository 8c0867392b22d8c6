#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <string>

#include "platform/window/CairoHandles.h"
#include "platform/window/LayeredWindow.h"

namespace norvik {

// A window the window manager never manages or stacks (override-redirect) on the screen's RGBA
// visual. It paints its alpha picture with the SOURCE operator, has an empty input shape, so
// every click passes through it, and stays directly below its owner in the stacking order
// whenever the owner is restacked, mapped or moved.
class GtkLayeredWindow final : public ILayeredWindow {
  public:
    // Null when the screen has no RGBA visual. className names the X11 window's class; owner
    // (may be null) is the window it stays below.
    static std::unique_ptr<GtkLayeredWindow> Create(GtkWindow* owner, const std::string& className);
    ~GtkLayeredWindow() override;
    GtkLayeredWindow(const GtkLayeredWindow&) = delete;
    GtkLayeredWindow& operator=(const GtkLayeredWindow&) = delete;

    void Update(const AlphaPicture& picture, int x, int y) override;
    void Move(int x, int y) override;
    void SetShown(bool shown) override;

  private:
    GtkLayeredWindow(GtkWidget* window, GtkWidget* owner);
    static gboolean OnDraw(GtkWidget* widget, cairo_t* context, gpointer self);
    static GdkFilterReturn OnRootEvent(GdkXEvent* xevent, GdkEvent* event, gpointer self);
    static void OnOwnerMapped(GtkWidget* owner, gpointer self);
    // Puts the window directly below its owner (or the owner's frame), when both are shown.
    void StayBelowOwner();

    GtkWidget* window_;
    GtkWidget* owner_;  // null without an owner, or once the owner is gone
    CairoSurfacePtr picture_;
};

}  // namespace norvik
