/*
 * Wraps a Cairo image surface and its drawing context so a picture can be drawn with vectors,
 * filled, read or set pixel by pixel, pasted onto another canvas and saved as PNG. The surface is
 * made scale times larger each way and given a matching device scale, so drawing calls use picture
 * pixels while pixel access uses the surface's own pixels. Fill and Paste flush the surface when
 * done, so direct reads of its memory see what they drew.
 */
#include "tools/skin/Canvas.h"

#include <cstdint>

namespace norvik::skin {

Canvas::Canvas(int width, int height, cairo_format_t format, int scale)
    : width_(width),
      height_(height),
      scale_(scale),
      surface_(cairo_image_surface_create(format, width * scale, height * scale)) {
    // With scale 2, a rectangle from x = 3 to x = 4 in picture pixels covers surface pixels 6 and
    // 7.
    cairo_surface_set_device_scale(surface_.get(), scale, scale);
    context_.reset(cairo_create(surface_.get()));
    cairo_set_antialias(Context(), CAIRO_ANTIALIAS_BEST);
}

void Canvas::Fill(Rgb colour) {
    cairo_t* cr = Context();
    {
        CairoStateGuard guard(cr);
        // SOURCE replaces each pixel outright instead of blending over what is already there.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        SetSource(cr, colour);
        cairo_paint(cr);
    }
    cairo_surface_flush(Surface());
}

Rgb Canvas::PixelAt(int x, int y) const {
    const unsigned char* row =
        cairo_image_surface_get_data(Surface()) + y * cairo_image_surface_get_stride(Surface());
    // An RGB24 pixel is a native 32-bit word with red in bits 16–23, green in 8–15 and blue in
    // 0–7; the top byte is unused.
    std::uint32_t pixel = reinterpret_cast<const std::uint32_t*>(row)[x];
    return Rgb{static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
               static_cast<std::uint8_t>(pixel)};
}

void Canvas::SetPixel(int x, int y, Rgb colour) {
    unsigned char* row =
        cairo_image_surface_get_data(Surface()) + y * cairo_image_surface_get_stride(Surface());
    reinterpret_cast<std::uint32_t*>(row)[x] = colour.Packed();
}

void Canvas::Paste(const Canvas& picture, double x, double y, double zoom) {
    // The source is flushed first so drawing still pending on it is included in the copy.
    cairo_surface_flush(picture.Surface());
    cairo_t* cr = Context();
    {
        CairoStateGuard guard(cr);
        cairo_translate(cr, x, y);
        cairo_scale(cr, zoom, zoom);
        cairo_set_source_surface(cr, picture.Surface(), 0, 0);
        // Nearest filtering keeps hard pixel edges when zoom is not 1, instead of smoothing
        // between pixels.
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_rectangle(cr, 0, 0, picture.Width(), picture.Height());
        cairo_fill(cr);
    }
    cairo_surface_flush(Surface());
}

bool Canvas::WritePng(const std::string& path) const {
    cairo_surface_flush(Surface());
    return cairo_surface_write_to_png(Surface(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace norvik::skin
