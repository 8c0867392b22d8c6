#pragma once

#include <cstdint>

namespace norvik {

// A colour as the skin's tables write it: red in the lowest byte, then green, then blue.
using COLORREF = std::uint32_t;

constexpr COLORREF RGB(int red, int green, int blue) {
    return static_cast<COLORREF>((red & 0xFF) | ((green & 0xFF) << 8) | ((blue & 0xFF) << 16));
}
constexpr int GetRValue(COLORREF colour) {
    return static_cast<int>(colour & 0xFF);
}
constexpr int GetGValue(COLORREF colour) {
    return static_cast<int>((colour >> 8) & 0xFF);
}
constexpr int GetBValue(COLORREF colour) {
    return static_cast<int>((colour >> 16) & 0xFF);
}

// White, the same value as a colour and as a pixel.
constexpr COLORREF kWhite = RGB(255, 255, 255);

// A picture's pixel: 0x00RRGGBB, blue in the lowest byte; the top byte is never used.
constexpr std::uint32_t kPixelMask = 0x00FFFFFF;

constexpr std::uint32_t PixelOf(int red, int green, int blue) {
    return static_cast<std::uint32_t>(((red & 0xFF) << 16) | ((green & 0xFF) << 8) | (blue & 0xFF));
}
constexpr std::uint32_t PixelOf(COLORREF colour) {
    return PixelOf(GetRValue(colour), GetGValue(colour), GetBValue(colour));
}

}  // namespace norvik
