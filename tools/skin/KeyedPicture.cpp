/*
 * Turns a drawing into a colour-keyed RGB24 picture in two passes. First the drawing runs on a
 * cleared ARGB32 layer of the same size and scale. Then each layer pixel is converted by hand:
 * zero alpha becomes the key; any other pixel is composited over the landing colour and moved one
 * step off the key if it lands exactly on it.
 */
#include "tools/skin/KeyedPicture.h"

#include <cstdint>

namespace norvik::skin {
namespace {

std::uint8_t Over(std::uint32_t premultiplied, std::uint32_t alpha, std::uint8_t landing) {
    // Layer pixels are premultiplied, so the result is the channel plus (255 − alpha) / 255 of
    // landing; the + 127 rounds the division. Channel 60 at alpha 128 over 255 gives 60 + 127 =
    // 187.
    return static_cast<std::uint8_t>(premultiplied + ((255 - alpha) * landing + 127) / 255);
}

}  // namespace

Rgb AwayFromKey(Rgb key) {
    Rgb moved = key;
    // The blue channel moves down one, or up to 1 when it is 0; a white key (255, 255, 255)
    // becomes (255, 255, 254).
    moved.b = key.b > 0 ? key.b - 1 : 1;
    return moved;
}

Canvas RenderKeyed(int width, int height, Rgb key, Rgb landing,
                   const std::function<void(cairo_t*)>& draw, int scale) {
    Canvas layer(width, height, CAIRO_FORMAT_ARGB32, scale);
    cairo_t* cr = layer.Context();
    // CLEAR makes every layer pixel fully transparent. save and restore return the operator to
    // OVER for the drawing.
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_save(cr);
    draw(cr);
    cairo_restore(cr);
    cairo_surface_flush(layer.Surface());

    Canvas picture(width, height, CAIRO_FORMAT_RGB24, scale);
    // The picture's memory is written directly below, so pending Cairo work is flushed first and
    // the change is announced with mark_dirty at the end.
    cairo_surface_flush(picture.Surface());
    const unsigned char* source = cairo_image_surface_get_data(layer.Surface());
    int sourceStride = cairo_image_surface_get_stride(layer.Surface());
    // The loops run over surface pixels, so at scale 2 every pixel of the doubled picture is
    // converted.
    for (int y = 0; y < picture.PixelHeight(); ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(source + y * sourceStride);
        for (int x = 0; x < picture.PixelWidth(); ++x) {
            std::uint32_t pixel = row[x];
            std::uint32_t alpha = pixel >> 24;
            if (alpha == 0) {
                picture.SetPixel(x, y, key);
                continue;
            }
            Rgb blended{Over((pixel >> 16) & 0xFF, alpha, landing.r),
                        Over((pixel >> 8) & 0xFF, alpha, landing.g),
                        Over(pixel & 0xFF, alpha, landing.b)};
            picture.SetPixel(x, y, blended == key ? AwayFromKey(key) : blended);
        }
    }
    cairo_surface_mark_dirty(picture.Surface());
    return picture;
}

}  // namespace norvik::skin
