#pragma once

namespace norvik {

// A rectangle of pixels, right and bottom exclusive, as the drawing calls take it.
struct PixelRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
};

}  // namespace norvik
