#pragma once

#include <string>

typedef struct _PangoFontDescription PangoFontDescription;

namespace norvik {

// number × numerator / denominator, rounded half away from zero; −1 when denominator is 0.
int MulDiv(int number, int numerator, int denominator);

// Font heights as the skin's font tables give them: negative values are character heights in
// pixels at the given DPI. "px" sizes are at 96 DPI, "pt" sizes at 72 points per inch.
int FontHeightForPixels(int pixels, int dpi);
int FontHeightForPoints(int points, int dpi);

// The installed family that stands in for a face name of the skin ("微软雅黑" → "Noto Sans CJK
// SC", "ArialMT" → "Liberation Sans"); other names are kept.
std::string MapFontFace(const std::wstring& face);

// A font for text drawing: family, character height in pixels, weight, underline. Made once by
// a window and shared read-only by its controls and drawing threads.
class TextFont {
  public:
    static constexpr int kNormalWeight = 400;
    static constexpr int kBoldWeight = 700;

    // height is a font-table height: its magnitude is the character height in pixels.
    TextFont(const std::wstring& face, int height, int weight = kNormalWeight,
             bool underline = false);
    ~TextFont();
    TextFont(const TextFont&) = delete;
    TextFont& operator=(const TextFont&) = delete;

    int PixelSize() const { return pixelSize_; }
    bool Underline() const { return underline_; }
    // The pango description of family, size and weight (underline is applied when drawing).
    const PangoFontDescription* Description() const { return description_; }

  private:
    int pixelSize_;
    bool underline_;
    PangoFontDescription* description_;
};

}  // namespace norvik
