#pragma once

#include <gtk/gtk.h>

#include <memory>

#include "platform/window/CairoHandles.h"
#include "platform/window/LayeredWindow.h"

namespace norvik {

// An undecorated GTK window on the screen's RGBA visual that paints its alpha picture with the
// SOURCE operator and has an empty input shape, so every click passes through it.
class GtkLayeredWindow final : public ILayeredWindow {
  public:
    // Null when the screen has no RGBA visual. owner (may be null) keeps it on its desktop and
    // above it in the stacking order.
    static std::unique_ptr<GtkLayeredWindow> Create(GtkWindow* owner);
    ~GtkLayeredWindow() override;
    GtkLayeredWindow(const GtkLayeredWindow&) = delete;
    GtkLayeredWindow& operator=(const GtkLayeredWindow&) = delete;

    void Update(const AlphaPicture& picture, int x, int y) override;
    void Move(int x, int y) override;
    void SetShown(bool shown) override;

  private:
    explicit GtkLayeredWindow(GtkWidget* window);
    static gboolean OnDraw(GtkWidget* widget, cairo_t* context, gpointer self);

    GtkWidget* window_;
    CairoSurfacePtr picture_;
};

}  // namespace norvik
