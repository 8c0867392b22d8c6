#pragma once

#include <cairo.h>

namespace norvik::skin {

constexpr double kPi = 3.14159265358979323846;

// Adds a rectangle with round corners of radius r to the current path.
void RoundedRectangle(cairo_t* cr, double x, double y, double w, double h, double r);
// Strokes from here on are width wide with round caps and joins.
void RoundPen(cairo_t* cr, double width);

}  // namespace norvik::skin
