#pragma once

#include <cairo.h>

#include "tools/skin/Palette.h"

namespace norvik::skin {

// The product's emblem and its parts, drawn at any size around a centre point.

// Geometry of the round pictures: the ring around the emblem disc, in pixels of a 311 picture.
struct EmblemGeometry {
    double centreX;
    double centreY;
    double discRadius;
    double ringRadius;
    double ringWidth;
};

// The emblem of the 311 × 311 start, ring and logo pictures.
EmblemGeometry StartEmblemGeometry();

// The colour stops of the disc's body, light indigo through indigo to violet.
void AddDiscBodyStops(cairo_pattern_t* gradient);
// The indigo disc with the download mark (streams flowing into an arrow over a tray).
void DrawEmblemDisc(cairo_t* cr, double cx, double cy, double radius);
// The same disc carrying a check mark instead of the download mark.
void DrawFinishedDisc(cairo_t* cr, double cx, double cy, double radius);
// The download mark alone, fitted into a square of the given size.
void DrawDownloadMark(cairo_t* cr, double cx, double cy, double size, Rgb streams, Rgb tray);
// The check mark alone, fitted into a square of the given size.
void DrawCheckMark(cairo_t* cr, double cx, double cy, double size, Rgb colour);
// A plain ring (the empty track of the progress ring).
void DrawRing(cairo_t* cr, double cx, double cy, double radius, double width, Rgb colour);
// The full progress ring: amber at six o'clock, rose at the sides, indigo at twelve.
void DrawProgressRing(cairo_t* cr, double cx, double cy, double radius, double width);

}  // namespace norvik::skin
