/*
 * Converts the skin's font-table sizes and face names into pango font descriptions: MulDiv does
 * the rounded scaling behind both height helpers, and TextFont turns a height's magnitude into an
 * absolute pixel size.
 */
#include "platform/window/TextFont.h"

#include <pango/pango.h>

#include <cstdint>
#include <cstdlib>

#include "platform/TextCodec.h"

namespace norvik {

int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0) {
        return -1;
    }
    const std::int64_t product = static_cast<std::int64_t>(number) * numerator;
    const std::int64_t half = std::llabs(denominator) / 2;
    const bool negative = (product < 0) != (denominator < 0);
    // Rounding works on magnitudes so ties go away from zero: MulDiv(-7, 1, 2) gives (7 + 1) / 2 =
    // 4, returned as -4.
    const std::int64_t magnitude = (std::llabs(product) + half) / std::llabs(denominator);
    return static_cast<int>(negative ? -magnitude : magnitude);
}

int FontHeightForPixels(int pixels, int dpi) {
    // At 120 DPI, 12 px gives 12 × 120 / 96 = 15, returned as -15.
    return -MulDiv(pixels, dpi, 96);
}

int FontHeightForPoints(int points, int dpi) {
    return -MulDiv(points, dpi, 72);
}

std::string MapFontFace(const std::wstring& face) {
    if (face == L"微软雅黑") {
        return "Noto Sans CJK SC";
    }
    if (face == L"ArialMT") {
        return "Liberation Sans";
    }
    return ToNarrow(face);
}

TextFont::TextFont(const std::wstring& face, int height, int weight, bool underline)
    : pixelSize_(std::abs(height)),
      underline_(underline),
      description_(pango_font_description_new()) {
    pango_font_description_set_family(description_, MapFontFace(face).c_str());
    // An absolute size is in device units times PANGO_SCALE, so the pixel height is not read as
    // points.
    pango_font_description_set_absolute_size(description_, pixelSize_ * PANGO_SCALE);
    pango_font_description_set_weight(description_, static_cast<PangoWeight>(weight));
}

TextFont::~TextFont() {
    pango_font_description_free(description_);
}

}  // namespace norvik
