/*
 * Draws a one-line product title: an emblem disc with an arrow and a bar, the two-part name as
 * Pango markup, and an optional x64 badge. MakeTitleImage first measures on a separate 1 × 1
 * canvas, shrinking the name's font until the name and badge fit. It then draws with those sizes
 * on the picture's own context. TitleText wraps one Pango layout with fixed font options, so
 * measured widths and drawn pixels agree.
 */
#include "tools/skin/TitlePictures.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "platform/window/CairoHandles.h"
#include "tools/skin/Shapes.h"

namespace norvik::skin {
namespace {

constexpr int kHeight = 15;
constexpr int kTitleRectangleWidth = 206;
constexpr double kEmblemSide = 14.0;
constexpr double kGap = 5.0;
constexpr double kBaseline = 11.5;

// Formats a colour as #rrggbb for markup; the 7 characters plus the terminator fill the 8-byte
// buffer.
std::string Hex(Rgb colour) {
    char text[8];
    std::snprintf(text, sizeof(text), "#%02x%02x%02x", colour.r, colour.g, colour.b);
    return text;
}

// One layout per text, with options fixed so that every run gives the same pixels.
class TitleText {
  public:
    TitleText(cairo_t* cr, const std::string& markup, const char* family, double pixels)
        : layout_(pango_cairo_create_layout(cr)) {
        PangoLayout* layout = layout_.get();
        FontOptionsPtr options(cairo_font_options_create());
        cairo_font_options_set_antialias(options.get(), CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options.get(), CAIRO_HINT_STYLE_SLIGHT);
        cairo_font_options_set_hint_metrics(options.get(), CAIRO_HINT_METRICS_OFF);
        pango_cairo_context_set_font_options(pango_layout_get_context(layout), options.get());
        // The layout must be told that its context changed, or it keeps the metrics from before
        // the font options were set.
        pango_layout_context_changed(layout);
        FontDescriptionPtr font(pango_font_description_from_string(family));
        pango_font_description_set_absolute_size(font.get(), pixels * PANGO_SCALE);
        pango_layout_set_font_description(layout, font.get());
        pango_layout_set_markup(layout, markup.c_str(), -1);
    }

    double Width() const {
        PangoRectangle logical;
        pango_layout_get_extents(layout_.get(), nullptr, &logical);
        return static_cast<double>(logical.width) / PANGO_SCALE;
    }
    // Draws the text with its baseline at y.
    void Draw(cairo_t* cr, double x, double baselineY) const {
        double baseline =
            static_cast<double>(pango_layout_get_baseline(layout_.get())) / PANGO_SCALE;
        // show_layout places the layout's top-left at the current point, so moving up by the
        // layout's own baseline puts the baseline at baselineY.
        cairo_move_to(cr, x, baselineY - baseline);
        pango_cairo_show_layout(cr, layout_.get());
    }

  private:
    GObjectPtr<PangoLayout> layout_;
};

// On the dark background the disc turns light and the arrow takes the disc's indigo.
void DrawCompactEmblem(cairo_t* cr, double x, double y, bool dark) {
    double cx = x + kEmblemSide / 2;
    double cy = y + kEmblemSide / 2;
    cairo_arc(cr, cx, cy, kEmblemSide / 2, 0, 2 * kPi);
    cairo_pattern_t* body = cairo_pattern_create_linear(cx - 4, y, cx + 4, y + kEmblemSide);
    AddStop(body, 0.0, dark ? brand::kMarkWhite : brand::kIndigoLight);
    AddStop(body, 1.0, dark ? Rgb{222, 218, 248} : brand::kViolet);
    cairo_set_source(cr, body);
    cairo_fill(cr);
    cairo_pattern_destroy(body);
    RoundPen(cr, 1.4);
    SetSource(cr, dark ? brand::kIndigo : brand::kMarkWhite);
    cairo_move_to(cr, cx, cy - 4.0);
    cairo_line_to(cr, cx, cy + 1.2);
    cairo_move_to(cr, cx - 2.6, cy - 1.2);
    cairo_line_to(cr, cx, cy + 1.4);
    cairo_line_to(cr, cx + 2.6, cy - 1.2);
    cairo_stroke(cr);
    SetSource(cr, dark ? brand::kAmber : brand::kAmberLight);
    cairo_move_to(cr, cx - 3.2, cy + 3.6);
    cairo_line_to(cr, cx + 3.2, cy + 3.6);
    cairo_stroke(cr);
}

std::string NameMarkup(bool dark) {
    Rgb first = dark ? brand::kMarkWhite : brand::kIndigo;
    Rgb rest = dark ? Rgb{206, 200, 242} : Rgb{72, 72, 90};
    return "<span weight=\"bold\" foreground=\"" + Hex(first) + "\">Norvik</span>" +
           "<span weight=\"normal\" foreground=\"" + Hex(rest) + "\"> Zentaro Downloader</span>";
}

// The badge is 11 high at y = 2 with corners of radius 3. Its width is the text width plus 6, and
// the label starts 3 pixels in, leaving 3 pixels on each side.
void DrawX64Badge(cairo_t* cr, double x, double width, const TitleText& label) {
    RoundedRectangle(cr, x, 2.0, width, 11.0, 3.0);
    SetSource(cr, brand::kAmber);
    cairo_fill(cr);
    SetSource(cr, brand::kMarkWhite);
    label.Draw(cr, x + 3.0, 10.5);
}

}  // namespace

Canvas MakeTitleImage(const TitleLook& look, const Backdrop& backdrop, int scale) {
    Canvas canvas = WithBackdrop(look.width, kHeight, backdrop, scale);
    cairo_t* cr = canvas.Context();
    // Lettering uses at most 206 pixels, less one: a width of 229 gives room 205, and a width of
    // 180 gives 179.
    double room = std::min(look.width, kTitleRectangleWidth) - 1.0;
    DrawCompactEmblem(cr, 0.5, 0.5, look.dark);
    double textX = kEmblemSide + kGap;

    // Measured at scale 1 at every scale, so that the doubled title has the same lettering.
    Canvas measure(1, 1);
    cairo_t* measuring = measure.Context();
    TitleText badgeSize(measuring, "<span weight=\"bold\">x64</span>", "Noto Sans CJK SC", 9.0);
    double badgeWidth = look.x64 ? badgeSize.Width() + 6.0 : 0.0;
    double badgeRoom = look.x64 ? badgeWidth + 4.0 : 0.0;
    double pixels = 12.5;
    // Steps down from 12.5 pixels by 0.25 until the emblem, gap, name and badge fit in room. If
    // nothing fits, the loop ends at 9.0 without a further check.
    while (pixels > 9.0) {
        TitleText name(measuring, NameMarkup(look.dark), "Noto Sans CJK SC", pixels);
        if (textX + name.Width() + badgeRoom <= room) {
            break;
        }
        pixels -= 0.25;
    }
    // The badge's position comes from a measurement on the scale-1 context rather than the
    // picture's own, so the badge sits at the same spot at every scale.
    const double nameWidth =
        TitleText(measuring, NameMarkup(look.dark), "Noto Sans CJK SC", pixels).Width();
    TitleText name(cr, NameMarkup(look.dark), "Noto Sans CJK SC", pixels);
    name.Draw(cr, textX, kBaseline);
    if (look.x64) {
        TitleText badge(cr, "<span weight=\"bold\">x64</span>", "Noto Sans CJK SC", 9.0);
        DrawX64Badge(cr, textX + nameWidth + 4.0, badgeWidth, badge);
    }
    cairo_surface_flush(canvas.Surface());
    return canvas;
}

}  // namespace norvik::skin
