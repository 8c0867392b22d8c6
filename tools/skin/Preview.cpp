/*
 * Renders mock-ups of the installer's screens and a sheet of its small controls from a SkinSet,
 * composing its bitmaps with solid rectangles and Pango text on Canvas objects. Each scene
 * function draws in order onto a fresh canvas, so later steps cover earlier ones. Helpers that
 * write single pixels bracket SetPixel with cairo_surface_flush and cairo_surface_mark_dirty,
 * which keeps cairo drawing and direct memory access in step. WritePreviews renders every scene,
 * writes each at double size as PNG, then writes the control sheet.
 */
#include "tools/skin/Preview.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "platform/window/CairoHandles.h"
#include "tools/skin/Shapes.h"

namespace norvik::skin {
namespace {

constexpr int kWidth = 622;
constexpr int kHeight = 405;
// Top-left corner for the centre pictures (start, ring, logo, retry). CopyRect adds this offset as
// well, so its rectangles are given in picture coordinates.
constexpr int kOriginX = 156;
constexpr int kOriginY = 22;
constexpr int kCentreX = 311;
constexpr int kCentreY = 355;

enum class Align { kLeft, kCentre, kRight };

// Builds a new layout and font on every call, centres the text vertically in the w × h box at (x,
// y) and clips to that box. Unwrapped text longer than w ends in an ellipsis. Wrapped text breaks
// at w, and the clip cuts whatever is taller than h.
void DrawText(cairo_t* cr, const std::string& text, double pixels, Rgb colour, double x, double y,
              double w, double h, Align align, bool wrap = false, bool bold = false) {
    GObjectPtr<PangoLayout> owned(pango_cairo_create_layout(cr));
    PangoLayout* layout = owned.get();
    FontDescriptionPtr font(pango_font_description_from_string("Noto Sans CJK SC"));
    pango_font_description_set_absolute_size(font.get(), pixels * PANGO_SCALE);
    if (bold) {
        pango_font_description_set_weight(font.get(), PANGO_WEIGHT_BOLD);
    }
    pango_layout_set_font_description(layout, font.get());
    pango_layout_set_text(layout, text.c_str(), -1);
    pango_layout_set_width(layout, static_cast<int>(w * PANGO_SCALE));
    if (!wrap) {
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    }
    pango_layout_set_alignment(layout, align == Align::kLeft     ? PANGO_ALIGN_LEFT
                                       : align == Align::kCentre ? PANGO_ALIGN_CENTER
                                                                 : PANGO_ALIGN_RIGHT);
    int textWidth = 0;
    int textHeight = 0;
    pango_layout_get_pixel_size(layout, &textWidth, &textHeight);
    CairoStateGuard guard(cr);
    cairo_rectangle(cr, x, y, w, h);
    cairo_clip(cr);
    SetSource(cr, colour);
    // With h = 40 and a layout 30 pixels high, the text starts 5 pixels below y. A layout taller
    // than h starts above y.
    cairo_move_to(cr, x, y + (h - textHeight) / 2);
    pango_cairo_show_layout(cr, layout);
}

void FillRect(Canvas& canvas, int left, int top, int right, int bottom, Rgb colour) {
    cairo_t* cr = canvas.Context();
    cairo_rectangle(cr, left, top, right - left, bottom - top);
    SetSource(cr, colour);
    cairo_fill(cr);
    cairo_surface_flush(canvas.Surface());
}

// Pixels equal to key are skipped, so whatever frame already holds shows through them.
void CopyKeyed(Canvas& frame, const Canvas& picture, int x0, int y0, Rgb key) {
    // Flushes first so pending cairo drawing is in memory before SetPixel writes to it. mark_dirty
    // afterwards makes cairo pick up the changed memory.
    cairo_surface_flush(frame.Surface());
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = 0; x < picture.Width(); ++x) {
            Rgb pixel = picture.PixelAt(x, y);
            if (pixel != key) {
                frame.SetPixel(x0 + x, y0 + y, pixel);
            }
        }
    }
    cairo_surface_mark_dirty(frame.Surface());
}

// Copies [left, right) × [top, bottom) of picture, clamped to the picture's bounds, to the same
// spot on frame offset by kOriginX and kOriginY.
void CopyRect(Canvas& frame, const Canvas& picture, int left, int top, int right, int bottom) {
    cairo_surface_flush(frame.Surface());
    for (int y = std::max(top, 0); y < std::min(bottom, picture.Height()); ++y) {
        for (int x = std::max(left, 0); x < std::min(right, picture.Width()); ++x) {
            frame.SetPixel(kOriginX + x, kOriginY + y, picture.PixelAt(x, y));
        }
    }
    cairo_surface_mark_dirty(frame.Surface());
}

// Weights a by x and b by 1 − x, then truncates. For example, x = 0.95, a = 255 and b = 153 give
// 249.9, stored as 249.
Rgb MixColor(Rgb a, Rgb b, double x) {
    auto channel = [x](int p, int q) { return static_cast<std::uint8_t>(x * p + (1 - x) * q); };
    return Rgb{channel(a.r, b.r), channel(a.g, b.g), channel(a.b, b.b)};
}

void DrawMainButton(Canvas& canvas, const std::string& text) {
    FillRect(canvas, 191, 354, 431, 394, landing::kMainButtonFrame);
    FillRect(canvas, 193, 356, 429, 392, landing::kMainButtonFill);
    DrawText(canvas.Context(), text, 26.7, landing::kMainButtonFrame, 191, 354, 240, 40,
             Align::kCentre);
}

// Closed, the page is 405 high and shows the countdown line. Open, it is 580 high, with the
// options area below 405, the hover colour for the custom text and arrow 168 instead of 165.
Canvas OptionsView(const SkinSet& skin, bool open) {
    Canvas view(kWidth, open ? 580 : kHeight);
    view.Fill(landing::kPage);
    if (open) {
        FillRect(view, 0, 405, kWidth, 580, landing::kOptionsArea);
    }
    FillRect(view, 0, 338, kWidth, 405, landing::kBottomBand);
    view.Paste(skin.Bitmap(190), kOriginX, kOriginY);
    cairo_t* cr = view.Context();
    if (!open) {
        DrawText(cr, "Installation will start automatically in 27 seconds.", 14, landing::kText, 3,
                 329, 616, 19, Align::kCentre);
    }
    view.Paste(skin.Bitmap(138), 13, 10);
    DrawText(cr, "Version 1.1.0.7 official (13/07/2021)", 12, Rgb{191, 191, 191}, 13, 32, 200, 20,
             Align::kLeft);
    DrawMainButton(view, "Click to Install");
    DrawText(cr, "Custom", 14, open ? landing::kCustomTextHover : landing::kCustomText, 474, 359,
             119, 26, Align::kRight);
    view.Paste(skin.Bitmap(open ? 168 : 165), 595, 368);
    view.Paste(skin.Bitmap(140), 600, 0);
    view.Paste(skin.Bitmap(144), 580, 0);
    if (open) {
        view.Paste(skin.Bitmap(159), 44, 428);
        DrawText(cr, "Accept", 14, Rgb{119, 119, 119}, 64, 425, 50, 20, Align::kLeft);
        DrawText(cr, "User License Agreement", 14, landing::kLink, 119, 425, 165, 20, Align::kLeft);
        FillRect(view, 44, 460, 549, 486, brand::kBorderGrey);
        FillRect(view, 45, 461, 548, 485, landing::kPage);
        DrawText(cr, "/opt/Norvik/Norvik Zentaro Downloader", 14, landing::kText, 49, 461, 490, 24,
                 Align::kLeft);
        view.Paste(skin.Bitmap(170), 549, 460);
        view.Paste(skin.Bitmap(157), 44, 504);
        DrawText(cr, "Create a desktop shortcut", 14, Rgb{119, 119, 119}, 64, 501, 342, 20,
                 Align::kLeft);
    }
    return view;
}

// Below 50 %, the frame starts as the start picture (190) and a box of the ring (183) is copied
// in. From 50 % on, the ring is the base and a box of the start picture is copied in. The box's
// corner follows an angle of percent × 2π / 100 within the current quarter.
Canvas RingFrame(const SkinSet& skin, int percent) {
    Canvas frame(kWidth, kHeight);
    frame.Fill(landing::kPage);
    const Canvas& start = skin.Bitmap(190);
    const Canvas& ring = skin.Bitmap(183);
    // A percent of 100 gives quarter 4, which copies nothing and leaves the whole ring.
    int quarter = percent / 25;
    CopyKeyed(frame, quarter < 2 ? start : ring, kOriginX, kOriginY, landing::kPage);
    const int half = 155;
    const int radius = 156;
    const float twoPi = 2.0f * 3.14159265f;
    auto sweep = [&](float theta, int& f, int& s) {
        f = static_cast<int>(std::cos(theta) * radius);
        s = static_cast<int>(std::sin(theta) * radius);
    };
    int f = 0;
    int s = 0;
    // At 0 the angle is 0, so s = 0 and the copied box is empty.
    if (quarter == 0) {
        sweep(percent * twoPi / 100, f, s);
        CopyRect(frame, ring, radius - s, half + f, radius, half + radius);
    } else if (quarter == 1) {
        sweep((percent - 25) * twoPi / 100, f, s);
        CopyRect(frame, ring, 0, half - s, radius - f, half);
        CopyRect(frame, ring, 0, half, radius, half + radius);
    } else if (quarter == 2) {
        sweep((75 - percent) * twoPi / 100, f, s);
        CopyRect(frame, start, radius + f, radius - s, 2 * radius, radius);
        CopyRect(frame, start, radius, half, 2 * radius, half + radius);
    } else if (quarter == 3) {
        sweep((100 - percent) * twoPi / 100, f, s);
        CopyRect(frame, start, radius, half + f, radius + s, half + radius);
    }
    cairo_t* cr = frame.Context();
    DrawText(cr, "2.37MB/s", 14, landing::kLink, 20, 358, 100, 20, Align::kLeft);
    DrawText(cr, "Downloading setup file...", 14, landing::kLink, 161, 358, 300, 20,
             Align::kCentre);
    DrawText(cr, std::to_string(percent) + "%", 14, landing::kLink, 502, 358, 100, 20,
             Align::kRight);
    return frame;
}

Canvas RippleFrame(const SkinSet& skin, int revealRadius, int permille) {
    // Rings born every 700 up to now give seven rings, aged 4500 down to 300. Their radii are age
    // × 0.178, truncated: 801, 676, 551, 427, 302, 178 and 53.
    const int now = 4500;
    std::vector<int> radii;
    std::vector<double> alphas;
    for (int born = 0; born <= now; born += 700) {
        int age = now - born;
        int left = 5000 - age;
        radii.push_back(static_cast<int>(age * 0.178));
        // Strength stays at 0.05 until fewer than 2000 of 5000 remain. The oldest ring has 500
        // left, which gives 0.0125.
        alphas.push_back(left < 2000 ? left * 0.000025 : 0.05);
    }
    const Rgb grey{153, 153, 153};
    // ramp maps a whole distance from the centre to a colour. Distances beyond the largest ring
    // keep the page colour, and the farthest pixel of the frame is about 472 away.
    std::vector<Rgb> ramp(1024, landing::kPage);
    Rgb colour = landing::kPage;
    int previous = 0;
    for (std::size_t i = 0; i < radii.size(); ++i) {
        // Each ring moves the colour a further alpha toward grey and paints the band between its
        // radius and the previous one, so the bands darken inward. The first ring paints 0–801,
        // and each later ring overwrites further in.
        colour = MixColor(colour, grey, 1 - alphas[i]);
        for (int d = std::min(previous, radii[i]); d < std::max(previous, radii[i]); ++d) {
            ramp[d] = colour;
        }
        previous = radii[i];
    }
    for (int d = 0; d < previous; ++d) {
        ramp[d] = MixColor(colour, grey, 0.95);
    }
    Canvas frame(kWidth, kHeight);
    const Canvas& background = skin.Bitmap(185);
    cairo_surface_flush(frame.Surface());
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            double d = std::hypot(x - kCentreX, y - kCentreY);
            frame.SetPixel(x, y, ramp[static_cast<int>(d)]);
        }
    }
    cairo_surface_mark_dirty(frame.Surface());
    // The logo (132) is keyed onto the rings only while revealRadius is below 367.
    if (revealRadius < 367) {
        CopyKeyed(frame, skin.Bitmap(132), kOriginX, kOriginY, landing::kPage);
    }
    cairo_surface_flush(frame.Surface());
    for (int y = std::max(0, kCentreY - revealRadius);
         y < std::min(kHeight, kCentreY + revealRadius); ++y) {
        for (int x = std::max(0, kCentreX - revealRadius);
             x < std::min(kWidth, kCentreX + revealRadius); ++x) {
            double d = std::hypot(x - kCentreX, y - kCentreY);
            int whole = static_cast<int>(d);
            if (whole >= revealRadius) {
                continue;
            }
            Rgb shown = background.PixelAt(x, y);
            // Edge pixels are blended by their fractional distance. With revealRadius 120 and d =
            // 119.3, the result is 30 % of what was drawn there and 70 % background.
            if (revealRadius == whole + 1) {
                shown = MixColor(frame.PixelAt(x, y), shown, d - whole);
            }
            frame.SetPixel(x, y, shown);
        }
    }
    cairo_surface_mark_dirty(frame.Surface());
    // Integer division truncates: permille 230 shows as 23%.
    DrawText(frame.Context(), std::to_string(permille / 10) + "%", 29.3, landing::kPage, 261, 325,
             100, 60, Align::kCentre);
    return frame;
}

Canvas DoneFrame(const SkinSet& skin) {
    Canvas frame(kWidth, kHeight);
    frame.Fill(landing::kFinished);
    CopyKeyed(frame, skin.Bitmap(133), kOriginX + 50, kOriginY, landing::kFinished);
    return frame;
}

Canvas RetryView(const SkinSet& skin) {
    Canvas view(kWidth, kHeight);
    view.Fill(landing::kPage);
    view.Paste(skin.Bitmap(182), kOriginX, kOriginY);
    FillRect(view, 0, 338, kWidth, kHeight, landing::kBottomBand);
    DrawText(view.Context(),
             "Download failed, please retry or download the offline installer from "
             "https://www.zentaro.example.",
             14, landing::kText, 30, kOriginY + 80, 562, 80, Align::kCentre, true);
    DrawMainButton(view, "Try Again");
    view.Paste(skin.Bitmap(140), 600, 0);
    return view;
}

// The title (139) and the buttons (148, 149) are drawn on backdrops cut from this same background
// at the spots where they are pasted, so they blend in.
Canvas FinishedView(const SkinSet& skin) {
    Canvas view(kWidth, kHeight);
    view.Paste(skin.Bitmap(185), 0, 0);
    FillRect(view, 0, 338, kWidth, kHeight, landing::kBottomBand);
    view.Paste(skin.Bitmap(139), 13, 10);
    view.Paste(skin.Bitmap(148), 600, 0);
    view.Paste(skin.Bitmap(149), 580, 0);
    DrawText(view.Context(), "Start Norvik Zentaro Downloader", 26.7, Rgb{0, 83, 191}, 91, 354, 440,
             40, Align::kCentre);
    return view;
}

Canvas MessageBox(const SkinSet& skin) {
    Canvas box(420, 210);
    box.Fill(landing::kPage);
    FillRect(box, 0, 0, 420, 36, landing::kMessageTitleBand);
    FillRect(box, 0, 156, 420, 210, landing::kBottomBand);
    cairo_t* cr = box.Context();
    DrawText(cr, "Norvik Zentaro Downloader", 14, landing::kPage, 10, 5, 310, 25, Align::kLeft);
    box.Paste(skin.Bitmap(175), 32, 90);
    DrawText(cr, "Are you sure you want to quit Norvik Zentaro Downloader installation?", 14,
             landing::kText, 72, 36, 316, 120, Align::kLeft, true);
    box.Paste(skin.Bitmap(179), 401, 0);
    box.Paste(skin.Bitmap(176), 200, 167);
    DrawText(cr, "Yes", 14, landing::kPage, 200, 167, 100, 32, Align::kCentre);
    box.Paste(skin.Bitmap(174), 310, 167);
    DrawText(cr, "No", 14, landing::kPage, 310, 167, 100, 32, Align::kCentre);
    return box;
}

// Every small picture at four times its size, each on a swatch of the colour around it.
Canvas ControlSheet(const SkinSet& skin) {
    const std::vector<std::vector<int>> rows = {
        {140, 143, 142, 144, 147, 146, 148, 149, 179, 178, 180},
        {157, 158, 159, 160, 165, 166, 167, 168, 169, 170, 171, 175},
        {176, 174, 177},
        {138},
        {187},
        {139},
        {188},
    };
    const int zoom = 4;
    const int gap = 12;
    Canvas sheet(1400, 900);
    sheet.Fill(Rgb{200, 200, 206});
    int y = gap;
    for (const std::vector<int>& row : rows) {
        int x = gap;
        int rowHeight = 0;
        for (int id : row) {
            const Canvas& picture = skin.Bitmap(id);
            sheet.Paste(picture, x, y, zoom);
            DrawText(sheet.Context(), std::to_string(id), 11, landing::kText, x,
                     y + picture.Height() * zoom, 60, 14, Align::kLeft);
            // x advances by the zoomed width plus the gap. The row is as tall as its tallest
            // zoomed picture plus 14 for the id label.
            x += picture.Width() * zoom + gap;
            rowHeight = std::max(rowHeight, picture.Height() * zoom + 14);
        }
        y += rowHeight + gap;
    }
    // Pastes the 256-pixel icon at half (128) and at an eighth (32) of its size.
    sheet.Paste(skin.icon, gap, y, 0.5);
    sheet.Paste(skin.icon, gap + 140, y + 40, 0.125);
    return sheet;
}

Canvas Zoomed(const Canvas& picture, int zoom) {
    Canvas big(picture.Width() * zoom, picture.Height() * zoom);
    big.Paste(picture, 0, 0, zoom);
    return big;
}

}  // namespace

bool WritePreviews(const SkinSet& skin, const std::string& folder) {
    struct Scene {
        const char* name;
        Canvas canvas;
    };
    Scene scenes[] = {
        {"options", OptionsView(skin, false)},
        {"options_open", OptionsView(skin, true)},
        {"ring_40", RingFrame(skin, 40)},
        {"ring_85", RingFrame(skin, 85)},
        {"ripples_early", RippleFrame(skin, 120, 230)},
        {"ripples_late", RippleFrame(skin, 330, 700)},
        {"done", DoneFrame(skin)},
        {"retry", RetryView(skin)},
        {"finished", FinishedView(skin)},
        {"message_box", MessageBox(skin)},
    };
    bool written = true;
    for (const Scene& scene : scenes) {
        // WritePng runs before && written, so one failed file does not stop the later writes.
        written = Zoomed(scene.canvas, 2).WritePng(folder + "/" + scene.name + ".png") && written;
    }
    return ControlSheet(skin).WritePng(folder + "/controls.png") && written;
}

}  // namespace norvik::skin
