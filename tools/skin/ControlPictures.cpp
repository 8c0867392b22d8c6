/*
 * Draws the small control pictures. Each maker starts from a canvas already painted with its
 * backdrop, draws its shape in picture pixels through the canvas's context, flushes the surface
 * and returns the canvas. Local helpers draw the title-bar glyphs, fill the current path with a
 * top-to-bottom gradient and lighten a colour. Rounded outlines, pens and colours come from the
 * shared shape and palette helpers.
 */
#include "tools/skin/ControlPictures.h"

#include "platform/window/CairoHandles.h"
#include "tools/skin/Shapes.h"

namespace norvik::skin {
namespace {

constexpr int kTitleBarWidth = 17;
constexpr int kTitleBarHeight = 21;

void DrawTitleBarGlyph(cairo_t* cr, TitleBarGlyph glyph, Rgb colour) {
    CairoStateGuard guard(cr);
    SetSource(cr, colour);
    // Any glyph other than kClose takes the minimise branch. The two 1.3-wide close strokes cross
    // at (8.5, 10.5), the centre of the 17 × 21 picture.
    if (glyph == TitleBarGlyph::kClose) {
        cairo_set_line_width(cr, 1.3);
        cairo_move_to(cr, 5.5, 7.5);
        cairo_line_to(cr, 11.5, 13.5);
        cairo_move_to(cr, 11.5, 7.5);
        cairo_line_to(cr, 5.5, 13.5);
        cairo_stroke(cr);
    } else {
        // A 7 × 1 bar from x 5 to 12 and y 10 to 11, also centred on (8.5, 10.5), with edges on
        // whole pixels so it stays sharp.
        cairo_rectangle(cr, 5.0, 10.0, 7.0, 1.0);
        cairo_fill(cr);
    }
}

// The caller builds the path before this; cairo_fill consumes it. The pattern can be destroyed
// right after filling because the context holds its own reference while it is the source.
void FillVertical(cairo_t* cr, double top, double bottom, Rgb upper, Rgb lower) {
    cairo_pattern_t* fill = cairo_pattern_create_linear(0, top, 0, bottom);
    AddStop(fill, 0.0, upper);
    AddStop(fill, 1.0, lower);
    cairo_set_source(cr, fill);
    cairo_fill(cr);
    cairo_pattern_destroy(fill);
}

// Adds step to each channel and caps it at 255; kIndigo (74, 71, 181) with step 14 gives (88, 85,
// 195), and a channel of 250 becomes 255.
Rgb Lighter(Rgb colour, int step) {
    auto up = [step](int c) { return static_cast<std::uint8_t>(c + step > 255 ? 255 : c + step); };
    return Rgb{up(colour.r), up(colour.g), up(colour.b)};
}

}  // namespace

Canvas MakeTitleBarButton(TitleBarGlyph glyph, const Backdrop& backdrop, Rgb glyphColour,
                          int scale) {
    Canvas canvas = WithBackdrop(kTitleBarWidth, kTitleBarHeight, backdrop, scale);
    DrawTitleBarGlyph(canvas.Context(), glyph, glyphColour);
    cairo_surface_flush(canvas.Surface());
    return canvas;
}

Canvas MakeTitleBarTile(TitleBarGlyph glyph, Rgb tile, Rgb glyphColour, int scale) {
    // A solid backdrop covers the whole 17 × 21 picture, so the tile colour fills all of it behind
    // the glyph.
    return MakeTitleBarButton(glyph, SolidBackdrop(tile), glyphColour, scale);
}

Canvas MakeCheckBox(bool checked, bool hover, int scale) {
    Canvas canvas = WithBackdrop(14, 14, SolidBackdrop(landing::kOptionsArea), scale);
    cairo_t* cr = canvas.Context();
    if (checked) {
        // The checked box fills all 14 × 14 pixels, with a gradient from 14 steps lighter at the
        // top down to the plain fill at the bottom, and a white tick stroked over it.
        RoundedRectangle(cr, 0, 0, 14, 14, 3.5);
        Rgb fill = hover ? brand::kIndigoLight : brand::kIndigo;
        FillVertical(cr, 0, 14, Lighter(fill, 14), fill);
        SetSource(cr, brand::kMarkWhite);
        RoundPen(cr, 1.8);
        cairo_move_to(cr, 3.6, 7.2);
        cairo_line_to(cr, 6.0, 9.6);
        cairo_line_to(cr, 10.6, 4.6);
        cairo_stroke(cr);
    } else {
        // The half-pixel inset centres the 1-wide stroke on the pixels from 0 to 14. fill_preserve
        // keeps the path so the same outline can be stroked afterwards.
        RoundedRectangle(cr, 0.5, 0.5, 13, 13, 3);
        SetSource(cr, hover ? Rgb{243, 243, 252} : landing::kPage);
        cairo_fill_preserve(cr);
        SetSource(cr, hover ? brand::kIndigo : brand::kBorderGrey);
        cairo_set_line_width(cr, 1.0);
        cairo_stroke(cr);
    }
    cairo_surface_flush(canvas.Surface());
    return canvas;
}

Canvas MakeCustomArrow(bool open, bool hover, int scale) {
    Canvas canvas = WithBackdrop(13, 7, SolidBackdrop(landing::kBottomBand), scale);
    cairo_t* cr = canvas.Context();
    SetSource(cr, hover ? landing::kCustomTextHover : landing::kCustomText);
    RoundPen(cr, 1.6);
    // A chevron whose tip is lower than its ends points down. Closed: ends at y 1.6, tip at y 5.2.
    // Open swaps the two values, so the arrow points up.
    double outer = open ? 5.2 : 1.6;
    double tip = open ? 1.6 : 5.2;
    cairo_move_to(cr, 2.0, outer);
    cairo_line_to(cr, 6.5, tip);
    cairo_line_to(cr, 11.0, outer);
    cairo_stroke(cr);
    cairo_surface_flush(canvas.Surface());
    return canvas;
}

Canvas MakeBrowseButton(ButtonState state, int scale) {
    Canvas canvas = WithBackdrop(26, 26, SolidBackdrop(landing::kOptionsArea), scale);
    cairo_t* cr = canvas.Context();
    Rgb fill = landing::kPage;
    Rgb border = brand::kBorderGrey;
    // kNormal keeps the white fill and grey border. Hover and pressed both switch the border to
    // sky blue and differ only in how pale the blue fill is.
    if (state == ButtonState::kHover) {
        fill = Rgb{236, 244, 253};
        border = brand::kSky;
    } else if (state == ButtonState::kPressed) {
        fill = Rgb{212, 230, 250};
        border = brand::kSky;
    }
    RoundedRectangle(cr, 0.5, 0.5, 25, 25, 4);
    SetSource(cr, fill);
    cairo_fill_preserve(cr);
    SetSource(cr, border);
    cairo_set_line_width(cr, 1.0);
    cairo_stroke(cr);

    // The folder's back: a tab from x 6 to 10.5 at y 8.5 that steps down to y 10 at x 12, then the
    // body down to y 18.5. A lighter front panel is painted over its lower part.
    cairo_move_to(cr, 6.0, 8.5);
    cairo_line_to(cr, 10.5, 8.5);
    cairo_line_to(cr, 12.0, 10.0);
    cairo_line_to(cr, 20.0, 10.0);
    cairo_line_to(cr, 20.0, 18.5);
    cairo_line_to(cr, 6.0, 18.5);
    cairo_close_path(cr);
    SetSource(cr, brand::kSky);
    cairo_fill(cr);
    RoundedRectangle(cr, 6.0, 12.0, 14.0, 6.5, 0.8);
    SetSource(cr, Rgb{112, 184, 242});
    cairo_fill(cr);
    cairo_surface_flush(canvas.Surface());
    return canvas;
}

Canvas MakeMessageButton(ButtonState state, int scale) {
    Canvas canvas = WithBackdrop(100, 32, SolidBackdrop(landing::kBottomBand), scale);
    cairo_t* cr = canvas.Context();
    Rgb fill = brand::kIndigo;
    if (state == ButtonState::kHover) {
        fill = brand::kIndigoLight;
    } else if (state == ButtonState::kPressed) {
        fill = brand::kIndigoDark;
    }
    RoundedRectangle(cr, 0, 0, 100, 32, 5);
    // Pressed is filled flat. Normal and hover get a gradient that starts 12 steps lighter at the
    // top.
    FillVertical(cr, 0, 32, state == ButtonState::kPressed ? fill : Lighter(fill, 12), fill);
    cairo_surface_flush(canvas.Surface());
    return canvas;
}

Canvas MakeMessageIcon(int scale) {
    Canvas canvas = WithBackdrop(30, 30, SolidBackdrop(landing::kPage), scale);
    cairo_t* cr = canvas.Context();
    // A disc of radius 13.5 inside the 30 × 30 picture. Its gradient runs over the disc's own
    // vertical span, 1.5 to 28.5. A white stroke and a dot then form an exclamation mark.
    cairo_arc(cr, 15, 15, 13.5, 0, 2 * kPi);
    FillVertical(cr, 1.5, 28.5, brand::kAmberLight, brand::kAmber);
    SetSource(cr, brand::kMarkWhite);
    cairo_set_line_width(cr, 3.0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_move_to(cr, 15, 8.5);
    cairo_line_to(cr, 15, 16.0);
    cairo_stroke(cr);
    cairo_arc(cr, 15, 21.2, 1.8, 0, 2 * kPi);
    cairo_fill(cr);
    cairo_surface_flush(canvas.Surface());
    return canvas;
}

}  // namespace norvik::skin
