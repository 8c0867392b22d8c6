#pragma once

#include <cstdint>

#include "ui/BMData.h"
#include "ui/FramePixels.h"

namespace norvik {

// The pixel work of the setup window's software-drawn views.

// Each of red, green and blue is trunc(x × a + (1 − x) × b); no alpha byte.
std::uint32_t MixColor(std::uint32_t a, std::uint32_t b, double x);

// Coordinates are client pixels; a picture is copied only onto a frame of its own scale, so on a
// doubled frame every client pixel is the picture's 2 × 2 pixels.

// Copies the whole picture onto the frame with its top-left corner at (x, y), clipped to the
// frame; a missing picture copies nothing.
void CopyPicture(const BMData& picture, FramePixels& frame, int x, int y);
// The same, leaving out every pixel whose colour is the key.
void CopyPictureKeyed(const BMData& picture, FramePixels& frame, int x, int y, std::uint32_t key);
// Copies the picture's pixels in [left, right) × [top, bottom) unchanged to the same place
// relative to (x, y) on the frame, clipped to the picture and the frame.
void CopyPictureArea(const BMData& picture, FramePixels& frame, int x, int y, int left, int top,
                     int right, int bottom);

}  // namespace norvik
