/*
 * Builds the large setup-window pictures. The start, ring, logo and finished pictures go through
 * RenderKeyed: pixels the drawing leaves untouched become the key colour, and soft edges are
 * blended over the colour each picture lands on. The retry picture, full-window background and
 * window icon are painted directly on their own canvases. The finished picture and the background
 * share DrawHero and the hero's window position; the finished picture turns that position into its
 * own coordinates by subtracting the point it is copied at.
 */
#include "tools/skin/HeroPictures.h"

#include <cmath>

#include "platform/window/CairoHandles.h"
#include "tools/skin/Emblem.h"
#include "tools/skin/KeyedPicture.h"
#include "tools/skin/Shapes.h"

namespace norvik::skin {
namespace {

// Side of the square start, ring, logo and retry pictures, which matches the 155.5 centre of
// StartEmblemGeometry.
constexpr int kRoundSide = 311;
constexpr int kFinishedSide = 255;
// The finished picture is copied at (156 + 50, 22).
constexpr double kFinishedOriginX = 206.0;
constexpr double kFinishedOriginY = 22.0;
// The finished emblem sits on the window's centre line, at the same spot in 133 and in 185.
constexpr double kHeroWindowX = 311.0;
constexpr double kHeroWindowY = 149.5;
constexpr double kHeroRadius = 84.0;

void DrawStartEmblem(cairo_t* cr, bool withProgress) {
    EmblemGeometry g = StartEmblemGeometry();
    if (withProgress) {
        // The coloured progress ring replaces the plain pale track; everything else is drawn the
        // same way.
        DrawProgressRing(cr, g.centreX, g.centreY, g.ringRadius, g.ringWidth);
    } else {
        DrawRing(cr, g.centreX, g.centreY, g.ringRadius, g.ringWidth, brand::kTrack);
    }
    DrawEmblemDisc(cr, g.centreX, g.centreY, g.discRadius);
}

void DrawHero(cairo_t* cr, double cx, double cy) {
    // The ring is 6 wide at radius 96, so it spans 93 to 99 and leaves a 9-pixel gap outside the
    // disc of radius 84.
    DrawProgressRing(cr, cx, cy, kHeroRadius + 12, 6);
    DrawFinishedDisc(cr, cx, cy, kHeroRadius);
}

// A round arrow chasing its tail: the retry glyph.
void DrawRetryGlyph(cairo_t* cr, double cx, double cy, double radius, Rgb colour) {
    CairoStateGuard guard(cr);
    SetSource(cr, colour);
    cairo_set_line_width(cr, radius * 0.34);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    // The arc runs from −0.30π to 1.45π, 315 degrees in all, and leaves a 45-degree gap. The
    // arrowhead sits at the arc's start, at its upper right.
    cairo_arc(cr, cx, cy, radius, -kPi * 0.30, kPi * 1.45);
    cairo_stroke(cr);
    double tipAngle = -kPi * 0.30;
    double tx = cx + radius * std::cos(tipAngle);
    double ty = cy + radius * std::sin(tipAngle);
    // The arrowhead is a triangle around the arc's starting tip, sized at 0.62 × radius.
    double head = radius * 0.62;
    cairo_move_to(cr, tx + head * 0.95, ty - head * 0.05);
    cairo_line_to(cr, tx - head * 0.35, ty - head * 0.75);
    cairo_line_to(cr, tx - head * 0.15, ty + head * 0.70);
    cairo_close_path(cr);
    cairo_fill(cr);
}

}  // namespace

Canvas MakeStartPicture(int scale) {
    return RenderKeyed(
        kRoundSide, kRoundSide, landing::kPage, landing::kPage,
        [](cairo_t* cr) { DrawStartEmblem(cr, false); }, scale);
}

Canvas MakeRingPicture(int scale) {
    return RenderKeyed(
        kRoundSide, kRoundSide, landing::kPage, landing::kPage,
        [](cairo_t* cr) { DrawStartEmblem(cr, true); }, scale);
}

Canvas MakeLogoPicture(int scale) {
    return RenderKeyed(
        kRoundSide, kRoundSide, landing::kPage, landing::kRippleMid,
        [](cairo_t* cr) { DrawStartEmblem(cr, true); }, scale);
}

Canvas MakeFinishedPicture(int scale) {
    // Gives (105, 127.5) inside the 255 picture. The ring's outer edge at 99 then spans x 6 to 204
    // and y 28.5 to 226.5, inside the picture.
    double cx = kHeroWindowX - kFinishedOriginX;
    double cy = kHeroWindowY - kFinishedOriginY;
    return RenderKeyed(
        kFinishedSide, kFinishedSide, landing::kFinished, landing::kFinished,
        [cx, cy](cairo_t* cr) { DrawHero(cr, cx, cy); }, scale);
}

Canvas MakeRetryPicture(int scale) {
    // Not keyed: the picture is filled white and painted directly over it.
    Canvas picture(kRoundSide, kRoundSide, CAIRO_FORMAT_RGB24, scale);
    picture.Fill(landing::kPage);
    cairo_t* cr = picture.Context();
    EmblemGeometry g = StartEmblemGeometry();
    DrawRing(cr, g.centreX, g.centreY, g.ringRadius, g.ringWidth, brand::kTrack);
    // A pale flat disc in place of the gradient body, with a faded download mark 88 below centre
    // and an amber badge 107 above it.
    cairo_arc(cr, g.centreX, g.centreY, g.discRadius, 0, 2 * kPi);
    SetSource(cr, Rgb{247, 247, 252});
    cairo_fill(cr);
    DrawDownloadMark(cr, g.centreX, g.centreY + 88, 70, Rgb{218, 218, 236}, Rgb{246, 206, 150});
    double badgeY = g.centreY - 107;
    cairo_arc(cr, g.centreX, badgeY, 22, 0, 2 * kPi);
    SetSource(cr, brand::kAmber);
    cairo_fill(cr);
    DrawRetryGlyph(cr, g.centreX, badgeY, 10, brand::kMarkWhite);
    cairo_surface_flush(picture.Surface());
    return picture;
}

Canvas MakeFullWindowBackground(int scale) {
    constexpr int kWidth = 622;
    constexpr int kHeight = 405;
    Canvas picture(kWidth, kHeight, CAIRO_FORMAT_RGB24, scale);
    cairo_t* cr = picture.Context();
    // The base gradient runs at a slant, from the top-left corner to (217.7, 405), since 622 ×
    // 0.35 = 217.7.
    cairo_pattern_t* base = cairo_pattern_create_linear(0, 0, kWidth * 0.35, kHeight);
    AddStop(base, 0.0, Rgb{76, 44, 146});
    AddStop(base, 0.5, landing::kFinished);
    AddStop(base, 1.0, brand::kVioletDeep);
    cairo_set_source(cr, base);
    cairo_paint(cr);
    cairo_pattern_destroy(base);

    cairo_pattern_t* glow =
        cairo_pattern_create_radial(kHeroWindowX, kHeroWindowY, 0, kHeroWindowX, kHeroWindowY, 250);
    AddStop(glow, 0.0, brand::kIndigoLight, 0.55);
    AddStop(glow, 1.0, brand::kIndigoLight, 0.0);
    cairo_set_source(cr, glow);
    cairo_paint(cr);
    cairo_pattern_destroy(glow);

    // Faint rings around the point the install ripples start from.
    for (int i = 1; i <= 6; ++i) {
        // Radii 80 to 480 around (311, 355). Alpha falls from 0.062 for the first ring to 0.022
        // for the sixth, so the outer rings are fainter.
        cairo_arc(cr, 311, 355, 80.0 * i, 0, 2 * kPi);
        SetSource(cr, brand::kMarkWhite, 0.07 - 0.008 * i);
        cairo_set_line_width(cr, 1.5);
        cairo_stroke(cr);
    }

    struct Spark {
        double x, y, radius;
        Rgb colour;
    };
    // Small dots at fixed spots, each filled at 85 % alpha.
    const Spark sparks[] = {
        {168, 92, 3.5, brand::kAmber},       {452, 74, 2.5, brand::kSky},
        {478, 196, 4.0, brand::kRose},       {140, 214, 2.5, brand::kSky},
        {206, 46, 2.0, brand::kMarkWhite},   {420, 262, 2.0, brand::kMarkWhite},
        {196, 278, 3.0, brand::kAmberLight}, {500, 124, 1.8, brand::kMarkWhite},
    };
    for (const Spark& spark : sparks) {
        cairo_arc(cr, spark.x, spark.y, spark.radius, 0, 2 * kPi);
        SetSource(cr, spark.colour, 0.85);
        cairo_fill(cr);
    }

    // Drawn last so the emblem sits above the glow, rings and dots.
    DrawHero(cr, kHeroWindowX, kHeroWindowY);
    cairo_surface_flush(picture.Surface());
    return picture;
}

Canvas MakeWindowIcon() {
    constexpr int kSide = 256;
    // ARGB32 at scale 1; a new Cairo image surface starts fully transparent, so anything outside
    // the rounded square stays clear.
    Canvas icon(kSide, kSide, CAIRO_FORMAT_ARGB32);
    cairo_t* cr = icon.Context();
    // A 240 × 240 square inset 8 pixels on each side of the 256 icon, with corners of radius 58.
    RoundedRectangle(cr, 8, 8, 240, 240, 58);
    cairo_pattern_t* body = cairo_pattern_create_linear(60, 8, 196, 248);
    AddDiscBodyStops(body);
    cairo_set_source(cr, body);
    cairo_fill(cr);
    cairo_pattern_destroy(body);
    // The mark is 160 wide, centred two pixels above the icon's middle.
    DrawDownloadMark(cr, 128, 126, 160, brand::kMarkWhite, brand::kAmber);
    cairo_surface_flush(icon.Surface());
    return icon;
}

}  // namespace norvik::skin
