#include "tools/skin/Canvas.h"

#include <cstdint>
#include <utility>

namespace norvik::skin {

Canvas::Canvas(int width, int height, cairo_format_t format)
    : width_(width),
      height_(height),
      surface_(cairo_image_surface_create(format, width, height)),
      context_(cairo_create(surface_)) {
    cairo_set_antialias(context_, CAIRO_ANTIALIAS_BEST);
}

Canvas::~Canvas() {
    if (context_ != nullptr) {
        cairo_destroy(context_);
    }
    if (surface_ != nullptr) {
        cairo_surface_destroy(surface_);
    }
}

Canvas::Canvas(Canvas&& other) noexcept
    : width_(other.width_),
      height_(other.height_),
      surface_(std::exchange(other.surface_, nullptr)),
      context_(std::exchange(other.context_, nullptr)) {}

Canvas& Canvas::operator=(Canvas&& other) noexcept {
    std::swap(width_, other.width_);
    std::swap(height_, other.height_);
    std::swap(surface_, other.surface_);
    std::swap(context_, other.context_);
    return *this;
}

void Canvas::Fill(Rgb colour) {
    cairo_save(context_);
    cairo_set_operator(context_, CAIRO_OPERATOR_SOURCE);
    SetSource(context_, colour);
    cairo_paint(context_);
    cairo_restore(context_);
    cairo_surface_flush(surface_);
}

Rgb Canvas::PixelAt(int x, int y) const {
    const unsigned char* row =
        cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
    std::uint32_t pixel = reinterpret_cast<const std::uint32_t*>(row)[x];
    return Rgb{static_cast<std::uint8_t>(pixel >> 16), static_cast<std::uint8_t>(pixel >> 8),
               static_cast<std::uint8_t>(pixel)};
}

void Canvas::SetPixel(int x, int y, Rgb colour) {
    unsigned char* row =
        cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
    reinterpret_cast<std::uint32_t*>(row)[x] = colour.Packed();
}

void Canvas::Paste(const Canvas& picture, double x, double y, double zoom) {
    cairo_surface_flush(picture.Surface());
    cairo_save(context_);
    cairo_translate(context_, x, y);
    cairo_scale(context_, zoom, zoom);
    cairo_set_source_surface(context_, picture.Surface(), 0, 0);
    cairo_pattern_set_filter(cairo_get_source(context_), CAIRO_FILTER_NEAREST);
    cairo_rectangle(context_, 0, 0, picture.Width(), picture.Height());
    cairo_fill(context_);
    cairo_restore(context_);
    cairo_surface_flush(surface_);
}

bool Canvas::WritePng(const std::string& path) const {
    cairo_surface_flush(surface_);
    return cairo_surface_write_to_png(surface_, path.c_str()) == CAIRO_STATUS_SUCCESS;
}

}  // namespace norvik::skin
