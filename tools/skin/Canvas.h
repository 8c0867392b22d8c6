#pragma once

#include <cairo.h>

#include <string>

#include "platform/window/CairoHandles.h"
#include "tools/skin/Palette.h"

namespace norvik::skin {

// An image surface with its drawing context; RGB24 for the pictures, ARGB32 for coverage work.
// Drawing is in picture pixels; a canvas of scale 2 holds twice the pixels each way and draws
// the same vectors at that grain (the doubled skin). Pixel access is in the surface's own pixels.
class Canvas {
  public:
    Canvas(int width, int height, cairo_format_t format = CAIRO_FORMAT_RGB24, int scale = 1);

    // The drawing context; its state is saved and restored by whoever changes it.
    cairo_t* Context() const { return context_.get(); }
    // The surface, for use as a source or for pixel access.
    cairo_surface_t* Surface() const { return surface_.get(); }
    // The size in picture pixels.
    int Width() const { return width_; }
    int Height() const { return height_; }
    int Scale() const { return scale_; }
    // The size in the surface's own pixels.
    int PixelWidth() const { return width_ * scale_; }
    int PixelHeight() const { return height_ * scale_; }

    // Fills the whole canvas with one colour.
    void Fill(Rgb colour);
    // The pixel at (x, y) of an RGB24 canvas; the caller flushes after drawing.
    Rgb PixelAt(int x, int y) const;
    // Sets the pixel at (x, y) of an RGB24 canvas.
    void SetPixel(int x, int y, Rgb colour);
    // Copies another canvas onto this one at (x, y) (picture pixels), scaled by zoom without
    // smoothing; canvases of the same scale are copied pixel for pixel.
    void Paste(const Canvas& picture, double x, double y, double zoom = 1.0);
    // Writes the canvas as a PNG file; false when the file cannot be written.
    bool WritePng(const std::string& path) const;

  private:
    int width_;
    int height_;
    int scale_;
    CairoSurfacePtr surface_;
    CairoContextPtr context_;
};

}  // namespace norvik::skin
