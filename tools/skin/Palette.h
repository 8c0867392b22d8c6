/*
 * Defines the opaque colour type used throughout the skin tools, the fixed colours of the window
 * and of the brand, and two helpers that hand an Rgb to Cairo as a source or as a gradient stop by
 * dividing each channel by 255.
 */
#pragma once

#include <cairo.h>

#include <cstdint>

namespace norvik::skin {

// An opaque colour, written RGB(red, green, blue) like the window code does.
struct Rgb {
    std::uint8_t r;
    std::uint8_t g;
    std::uint8_t b;

    // Packs as 0x00RRGGBB, the layout Canvas uses for RGB24 pixels; kIndigo (74, 71, 181) gives
    // 0x004A47B5.
    std::uint32_t Packed() const { return (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) | b; }
    // Compares the packed values, so two colours are equal only when all three channels match.
    bool operator==(const Rgb& other) const { return Packed() == other.Packed(); }
    bool operator!=(const Rgb& other) const { return !(*this == other); }
};

// Colours the window code draws with; every picture has to sit on one of them.
namespace landing {
constexpr Rgb kPage{255, 255, 255};
constexpr Rgb kBottomBand{247, 251, 253};
constexpr Rgb kOptionsArea{252, 254, 255};
constexpr Rgb kFinished{66, 35, 126};
constexpr Rgb kMessageTitleBand{74, 71, 181};
constexpr Rgb kRippleMid{240, 240, 240};
constexpr Rgb kCustomText{163, 192, 206};
constexpr Rgb kCustomTextHover{120, 163, 227};
constexpr Rgb kText{55, 55, 55};
constexpr Rgb kLink{25, 140, 229};
constexpr Rgb kMainButtonFrame{241, 143, 4};
constexpr Rgb kMainButtonFill{255, 237, 199};
}  // namespace landing

// The product's own identity.
namespace brand {
constexpr Rgb kIndigo{74, 71, 181};
constexpr Rgb kIndigoLight{104, 100, 214};
constexpr Rgb kIndigoDark{56, 52, 148};
constexpr Rgb kViolet{66, 35, 126};
constexpr Rgb kVioletDeep{46, 22, 94};
constexpr Rgb kAmber{241, 143, 4};
constexpr Rgb kAmberLight{255, 178, 54};
constexpr Rgb kRose{232, 58, 120};
constexpr Rgb kSky{25, 140, 229};
constexpr Rgb kMarkWhite{250, 250, 255};
constexpr Rgb kTrack{233, 233, 243};
constexpr Rgb kGlyphGrey{134, 136, 156};
constexpr Rgb kGlyphOnDark{222, 218, 247};
constexpr Rgb kBorderGrey{192, 197, 214};
constexpr Rgb kCloseRed{226, 62, 84};
constexpr Rgb kCloseRedDark{190, 42, 64};
constexpr Rgb kTileLight{230, 230, 242};
constexpr Rgb kTileLightDark{210, 210, 230};
}  // namespace brand

// The default alpha of 1 gives an opaque source; a lower alpha blends it over what is drawn, as
// with the 0.85 dots and the faint rings of the background.
inline void SetSource(cairo_t* cr, Rgb colour, double alpha = 1.0) {
    cairo_set_source_rgba(cr, colour.r / 255.0, colour.g / 255.0, colour.b / 255.0, alpha);
}

// Stops are handed to Cairo as fractions from 0 to 1; an alpha of 0 at the outer stop lets a glow
// or highlight fade out completely.
inline void AddStop(cairo_pattern_t* pattern, double offset, Rgb colour, double alpha = 1.0) {
    cairo_pattern_add_color_stop_rgba(pattern, offset, colour.r / 255.0, colour.g / 255.0,
                                      colour.b / 255.0, alpha);
}

}  // namespace norvik::skin
