/*
 * Draws one frame of the download picture: a white fill, a base picture, then rectangular cuts of
 * the other picture that set how far the coloured ring has come. Below 50 percent the start
 * picture is the base and cuts of the ring picture are laid on it. From 50 percent the ring
 * picture is the base and cuts of the start picture cover the part not yet reached.
 */
#include "ui/RingFrame.h"

#include <algorithm>
#include <cmath>

#include "platform/window/ColorRef.h"
#include "ui/FrameDrawing.h"

namespace norvik {
namespace {

constexpr float kTwoPi = 2.0f * 3.14159265f;

}  // namespace

void RenderRingFrame(FramePixels& frame, const BMData& startPicture, const BMData& ringPicture,
                     const SetupGeometry& geometry, int percent) {
    const int p = std::clamp(percent, 0, 100);
    // quarter runs from 0 to 4; only percent 100 gives 4, which leaves the ring picture alone.
    const int quarter = p / 25;
    const int half = ringPicture.Height() / 2;  // 155
    const int radius = half + 1;                // 156
    const int x = geometry.picOriginX;
    const int y = geometry.picOriginY;

    frame.Fill(kWhite);
    CopyPictureKeyed(quarter < 2 ? startPicture : ringPicture, frame, x, y, kWhite);

    if (quarter >= 4) {
        return;
    }
    // The angle of the sweep's edge within its quarter, measured from the quarter's own start.
    const int sweep[] = {p, p - 25, 75 - p, 100 - p};
    const float theta = static_cast<float>(sweep[quarter]) * kTwoPi / 100.0f;
    // f and s are the cosine and sine of the edge angle scaled by the radius and truncated toward
    // zero; a sweep of 0 gives f equal to radius and s 0.
    const int f = static_cast<int>(std::cos(theta) * static_cast<float>(radius));
    const int s = static_cast<int>(std::sin(theta) * static_cast<float>(radius));
    switch (quarter) {
        case 0:
            CopyPictureArea(ringPicture, frame, x, y, radius - s, half + f, radius, half + radius);
            break;
        case 1:
            CopyPictureArea(ringPicture, frame, x, y, 0, half - s, radius - f, half);
            CopyPictureArea(ringPicture, frame, x, y, 0, half, radius, half + radius);
            break;
        case 2:
            CopyPictureArea(startPicture, frame, x, y, radius + f, radius - s, 2 * radius, radius);
            CopyPictureArea(startPicture, frame, x, y, radius, half, 2 * radius, half + radius);
            break;
        default:
            CopyPictureArea(startPicture, frame, x, y, radius, half + f, radius + s, half + radius);
            break;
    }
}

}  // namespace norvik
