#pragma once

#include <cairo.h>

namespace norvik::skin {

constexpr double kPi = 3.14159265358979323846;

// Adds a rectangle with round corners of radius r to the current path.
void RoundedRectangle(cairo_t* cr, double x, double y, double w, double h, double r);

}  // namespace norvik::skin
