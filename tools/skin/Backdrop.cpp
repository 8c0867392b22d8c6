/*
 * Builds backdrops, functions that paint what lies behind a control picture onto a fresh canvas
 * before the control is drawn over it.
 */
#include "tools/skin/Backdrop.h"

namespace norvik::skin {

Backdrop SolidBackdrop(Rgb colour) {
    return [colour](Canvas& canvas) { canvas.Fill(colour); };
}

Backdrop CutBackdrop(const Canvas& picture, int x, int y) {
    const Canvas* source = &picture;
    // Only the address of picture is kept, so picture must outlive every call; the shift puts its
    // pixel (x, y) at the canvas origin.
    return [source, x, y](Canvas& canvas) { canvas.Paste(*source, -x, -y); };
}

Canvas WithBackdrop(int width, int height, const Backdrop& backdrop, int scale) {
    Canvas canvas(width, height, CAIRO_FORMAT_RGB24, scale);
    backdrop(canvas);
    return canvas;
}

}  // namespace norvik::skin
