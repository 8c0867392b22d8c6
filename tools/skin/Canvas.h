#pragma once

#include <cairo.h>

#include <string>

#include "platform/window/CairoHandles.h"
#include "tools/skin/Palette.h"

namespace norvik::skin {

// An image surface with its drawing context; RGB24 for the pictures, ARGB32 for coverage work.
class Canvas {
  public:
    Canvas(int width, int height, cairo_format_t format = CAIRO_FORMAT_RGB24);

    // The drawing context; its state is saved and restored by whoever changes it.
    cairo_t* Context() const { return context_.get(); }
    // The surface, for use as a source or for pixel access.
    cairo_surface_t* Surface() const { return surface_.get(); }
    int Width() const { return width_; }
    int Height() const { return height_; }

    // Fills the whole canvas with one colour.
    void Fill(Rgb colour);
    // The pixel at (x, y) of an RGB24 canvas; the caller flushes after drawing.
    Rgb PixelAt(int x, int y) const;
    // Sets the pixel at (x, y) of an RGB24 canvas.
    void SetPixel(int x, int y, Rgb colour);
    // Copies another canvas's pixels onto this one at (x, y), scaled by zoom without smoothing.
    void Paste(const Canvas& picture, double x, double y, double zoom = 1.0);
    // Writes the canvas as a PNG file; false when the file cannot be written.
    bool WritePng(const std::string& path) const;

  private:
    int width_;
    int height_;
    CairoSurfacePtr surface_;
    CairoContextPtr context_;
};

}  // namespace norvik::skin
