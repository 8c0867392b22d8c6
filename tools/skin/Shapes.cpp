/*
 * Path and pen helpers for cairo: a rounded rectangle traced clockwise as four quarter arcs, and a
 * pen with round caps and joins.
 */
#include "tools/skin/Shapes.h"

namespace norvik::skin {

void RoundedRectangle(cairo_t* cr, double x, double y, double w, double h, double r) {
    // Starting a new sub-path keeps the first arc from being joined to the current point.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -kPi / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, kPi / 2);
    cairo_arc(cr, x + r, y + h - r, r, kPi / 2, kPi);
    cairo_arc(cr, x + r, y + r, r, kPi, 3 * kPi / 2);
    cairo_close_path(cr);
}

void RoundPen(cairo_t* cr, double width) {
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
}

}  // namespace norvik::skin
