/*
 * Draws the emblem's parts with Cairo in whatever coordinate space the caller's context has: a
 * disc body with a diagonal gradient and a soft highlight, download and check marks defined in
 * unit coordinates and scaled to size, a plain ring, and a progress ring coloured by angle. The
 * angle colouring is a Cairo mesh pattern of thin pie slices whose corner colours come from
 * RingColour, and the progress ring clips that mesh to an annulus. The mark and ring drawers save
 * and restore the context state, so their transforms, pens and clips do not carry into later
 * drawing.
 */
#include "tools/skin/Emblem.h"

#include <cmath>

#include "platform/window/CairoHandles.h"
#include "tools/skin/Shapes.h"

namespace norvik::skin {
namespace {

// Linear mix per channel, rounded: t = 0 gives a, t = 1 gives b, and halfway between 0 and 255
// gives 128.
Rgb Mix(Rgb a, Rgb b, double t) {
    auto channel = [t](int x, int y) {
        return static_cast<std::uint8_t>(std::lround(x + (y - x) * t));
    };
    return Rgb{channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b)};
}

// Colour of the progress ring at angle u of the sweep (0 and 1 at six o'clock, 0.5 at twelve).
Rgb RingColour(double u) {
    // towardsTop is 0 at u = 0 or 1 and 1 at u = 0.5, so u and 1 − u get the same colour and the
    // seam at six o'clock matches. For example, u = 0.1 gives 0.2, which mixes amber toward rose
    // at 0.2 / 0.45 ≈ 0.44.
    double towardsTop = 1.0 - std::fabs(2.0 * u - 1.0);
    if (towardsTop < 0.45) {
        return Mix(brand::kAmber, brand::kRose, towardsTop / 0.45);
    }
    return Mix(brand::kRose, brand::kIndigoLight, (towardsTop - 0.45) / 0.55);
}

// Cairo takes corner colours as fractions from 0 to 1.
void SetCorner(cairo_pattern_t* mesh, unsigned corner, Rgb colour) {
    cairo_mesh_pattern_set_corner_color_rgb(mesh, corner, colour.r / 255.0, colour.g / 255.0,
                                            colour.b / 255.0);
}

// A conic gradient as a fan of mesh patches, each an arc sector from the centre.
cairo_pattern_t* MakeRingPattern(double cx, double cy, double reach) {
    // 120 slices of 3 degrees each, narrow enough that the colour steps between them do not show.
    constexpr int kSectors = 120;
    cairo_pattern_t* mesh = cairo_pattern_create_mesh();
    for (int i = 0; i < kSectors; ++i) {
        double u0 = static_cast<double>(i) / kSectors;
        double u1 = static_cast<double>(i + 1) / kSectors;
        // Cairo's y axis points down, so π/2 is straight down and angles grow clockwise on screen;
        // u = 0.5 gives 3π/2, the top.
        double a0 = kPi / 2 + u0 * 2 * kPi;
        double a1 = kPi / 2 + u1 * 2 * kPi;
        // Standard cubic Bézier handle length for a circular arc. A 3-degree slice gives about
        // 0.01745 × reach; with reach 155 that is about 2.7 pixels.
        double handle = 4.0 / 3.0 * std::tan((a1 - a0) / 4) * reach;
        cairo_mesh_pattern_begin_patch(mesh);
        cairo_mesh_pattern_move_to(mesh, cx, cy);
        cairo_mesh_pattern_line_to(mesh, cx + reach * std::cos(a0), cy + reach * std::sin(a0));
        // Each control point lies along the circle's tangent (−sin a, cos a), forward from the
        // first end and backward from the second.
        cairo_mesh_pattern_curve_to(mesh, cx + reach * std::cos(a0) - handle * std::sin(a0),
                                    cy + reach * std::sin(a0) + handle * std::cos(a0),
                                    cx + reach * std::cos(a1) + handle * std::sin(a1),
                                    cy + reach * std::sin(a1) - handle * std::cos(a1),
                                    cx + reach * std::cos(a1), cy + reach * std::sin(a1));
        cairo_mesh_pattern_line_to(mesh, cx, cy);
        // The patch's four corners are the centre, the a0 edge point, the a1 edge point and the
        // centre again. Colouring 0 and 1 with u0 and 2 and 3 with u1 makes the colour change only
        // with angle, not with distance from the centre.
        SetCorner(mesh, 0, RingColour(u0));
        SetCorner(mesh, 1, RingColour(u0));
        SetCorner(mesh, 2, RingColour(u1));
        SetCorner(mesh, 3, RingColour(u1));
        cairo_mesh_pattern_end_patch(mesh);
    }
    return mesh;
}

void FillDiscBody(cairo_t* cr, double cx, double cy, double radius) {
    // The gradient axis runs from above-left to below-right of the disc, so it crosses the disc at
    // a slant rather than straight down.
    cairo_pattern_t* body =
        cairo_pattern_create_linear(cx - radius * 0.6, cy - radius, cx + radius * 0.6, cy + radius);
    AddDiscBodyStops(body);
    cairo_arc(cr, cx, cy, radius, 0, 2 * kPi);
    cairo_set_source(cr, body);
    cairo_fill(cr);
    cairo_pattern_destroy(body);

    // A faint white highlight centred up and to the left of the middle, fading from 16 % to
    // nothing at 1.1 × radius.
    cairo_pattern_t* sheen =
        cairo_pattern_create_radial(cx - radius * 0.35, cy - radius * 0.45, 0, cx - radius * 0.35,
                                    cy - radius * 0.45, radius * 1.1);
    AddStop(sheen, 0.0, brand::kMarkWhite, 0.16);
    AddStop(sheen, 1.0, brand::kMarkWhite, 0.0);
    cairo_arc(cr, cx, cy, radius, 0, 2 * kPi);
    cairo_set_source(cr, sheen);
    cairo_fill(cr);
    cairo_pattern_destroy(sheen);
}

}  // namespace

void AddDiscBodyStops(cairo_pattern_t* gradient) {
    AddStop(gradient, 0.0, brand::kIndigoLight);
    AddStop(gradient, 0.55, brand::kIndigo);
    AddStop(gradient, 1.0, brand::kViolet);
}

EmblemGeometry StartEmblemGeometry() {
    // 155.5 is the middle of a 311-pixel picture. The ring is 10 wide at radius 145, so it spans
    // 140 to 150 and stays inside the picture's edge, 155.5 from the centre; the disc of radius
    // 128 leaves a 12-pixel gap inside it.
    return EmblemGeometry{155.5, 155.5, 128.0, 145.0, 10.0};
}

void DrawDownloadMark(cairo_t* cr, double cx, double cy, double size, Rgb streams, Rgb tray) {
    CairoStateGuard guard(cr);
    // The mark's unit coordinates run from about −0.43 to 0.42. After the scale, both positions
    // and pen widths grow with size: at size 100 the tray's bottom sits 42 pixels below centre.
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, size, size);
    SetSource(cr, streams);
    RoundPen(cr, 0.085);
    // Three falling streams; the middle one starts higher (−0.43) and reaches further (0.10) than
    // the outer two.
    const double streamX[] = {-0.19, 0.0, 0.19};
    const double streamTop[] = {-0.30, -0.43, -0.30};
    const double streamBottom[] = {-0.02, 0.10, -0.02};
    for (int i = 0; i < 3; ++i) {
        cairo_move_to(cr, streamX[i], streamTop[i]);
        cairo_line_to(cr, streamX[i], streamBottom[i]);
    }
    cairo_stroke(cr);
    // The arrowhead chevron is drawn with a heavier pen than the streams.
    RoundPen(cr, 0.10);
    cairo_move_to(cr, -0.27, 0.06);
    cairo_line_to(cr, 0.0, 0.28);
    cairo_line_to(cr, 0.27, 0.06);
    cairo_stroke(cr);
    SetSource(cr, tray);
    RoundPen(cr, 0.085);
    // The tray is an open U from y 0.22 down to 0.42, stroked in its own colour.
    cairo_move_to(cr, -0.40, 0.22);
    cairo_line_to(cr, -0.40, 0.42);
    cairo_line_to(cr, 0.40, 0.42);
    cairo_line_to(cr, 0.40, 0.22);
    cairo_stroke(cr);
}

void DrawCheckMark(cairo_t* cr, double cx, double cy, double size, Rgb colour) {
    CairoStateGuard guard(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, size, size);
    SetSource(cr, colour);
    RoundPen(cr, 0.12);
    cairo_move_to(cr, -0.32, 0.02);
    cairo_line_to(cr, -0.10, 0.25);
    cairo_line_to(cr, 0.34, -0.22);
    cairo_stroke(cr);
}

void DrawEmblemDisc(cairo_t* cr, double cx, double cy, double radius) {
    FillDiscBody(cr, cx, cy, radius);
    // With a disc radius of 128 the mark's square is 140.8 wide, and the tray's corners at ±0.40
    // land about 56 pixels from centre, well inside the disc.
    DrawDownloadMark(cr, cx, cy, radius * 1.1, brand::kMarkWhite, brand::kAmber);
}

void DrawFinishedDisc(cairo_t* cr, double cx, double cy, double radius) {
    FillDiscBody(cr, cx, cy, radius);
    // A stroke 1.5 wide at radius − 0.75 covers radius − 1.5 to radius, so the rim stays on the
    // disc.
    cairo_arc(cr, cx, cy, radius - 0.75, 0, 2 * kPi);
    SetSource(cr, brand::kMarkWhite, 0.22);
    cairo_set_line_width(cr, 1.5);
    cairo_stroke(cr);
    DrawCheckMark(cr, cx, cy, radius * 1.2, brand::kMarkWhite);
}

void DrawRing(cairo_t* cr, double cx, double cy, double radius, double width, Rgb colour) {
    CairoStateGuard guard(cr);
    // Clears any path left by the caller, which cairo_arc would otherwise join to with a line from
    // the current point.
    cairo_new_path(cr);
    cairo_arc(cr, cx, cy, radius, 0, 2 * kPi);
    cairo_set_line_width(cr, width);
    SetSource(cr, colour);
    cairo_stroke(cr);
}

void DrawProgressRing(cairo_t* cr, double cx, double cy, double radius, double width) {
    CairoStateGuard guard(cr);
    cairo_new_path(cr);
    // The outer circle plus the inner circle drawn in reverse, clipped even-odd, leaves only the
    // band between them; ring radius 145 and width 10 give 140 to 150.
    cairo_arc(cr, cx, cy, radius + width / 2, 0, 2 * kPi);
    cairo_arc_negative(cr, cx, cy, radius - width / 2, 2 * kPi, 0);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_clip(cr);
    // The mesh reaches out to radius + width (155 here), past the band's outer edge at 150, so the
    // slices' curved edges never fall inside the clipped area.
    cairo_pattern_t* mesh = MakeRingPattern(cx, cy, radius + width);
    cairo_set_source(cr, mesh);
    cairo_paint(cr);
    cairo_pattern_destroy(mesh);
}

}  // namespace norvik::skin
