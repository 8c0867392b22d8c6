/*
 * Copies skin pictures onto a frame's pixels and blends colours. Each copy first checks that the
 * picture has pixels and shares the frame's scale. It then multiplies every client coordinate and
 * size by that scale before handing a view of the picture to the pixel-rectangle copies.
 */
#include "ui/FrameDrawing.h"

#include "platform/window/ColorRef.h"

namespace norvik {
namespace {

PixelView ViewOf(const BMData& picture) {
    // The view's row stride equals its scaled width, so its rows are packed with no gaps.
    const int width = picture.Width() * picture.Scale();
    // The copies only read the source view.
    return {const_cast<std::uint32_t*>(picture.Pixels().data()), width,
            picture.Height() * picture.Scale(), width};
}

bool CanCopy(const BMData& picture, const FramePixels& frame) {
    return !picture.Pixels().empty() && picture.Scale() == frame.Scale();
}

int MixChannel(std::uint32_t a, std::uint32_t b, int shift, double x) {
    const double first = static_cast<double>((a >> shift) & 0xFF);
    const double second = static_cast<double>((b >> shift) & 0xFF);
    // E.g. x = 0.25 with channel 200 in a and 100 in b gives 50 + 75 = 125; x = 1 gives a's
    // channel unchanged.
    return static_cast<int>(x * first + (1.0 - x) * second);
}

}  // namespace

std::uint32_t MixColor(std::uint32_t a, std::uint32_t b, double x) {
    return PixelOf(MixChannel(a, b, 16, x), MixChannel(a, b, 8, x), MixChannel(a, b, 0, x));
}

void CopyPicture(const BMData& picture, FramePixels& frame, int x, int y) {
    if (CanCopy(picture, frame)) {
        const int s = frame.Scale();
        CopyPixelRect(ViewOf(picture), 0, 0, frame.View(), x * s, y * s, picture.Width() * s,
                      picture.Height() * s);
    }
}

void CopyPictureKeyed(const BMData& picture, FramePixels& frame, int x, int y, std::uint32_t key) {
    if (CanCopy(picture, frame)) {
        const int s = frame.Scale();
        CopyPixelRectKeyed(ViewOf(picture), 0, 0, frame.View(), x * s, y * s, picture.Width() * s,
                           picture.Height() * s, key);
    }
}

void CopyPictureArea(const BMData& picture, FramePixels& frame, int x, int y, int left, int top,
                     int right, int bottom) {
    if (CanCopy(picture, frame) && right > left && bottom > top) {
        const int s = frame.Scale();
        // E.g. at scale 2, left = 3 reads from source column 6 and writes at frame column 2 × (x +
        // 3).
        CopyPixelRect(ViewOf(picture), left * s, top * s, frame.View(), (x + left) * s,
                      (y + top) * s, (right - left) * s, (bottom - top) * s);
    }
}

}  // namespace norvik
