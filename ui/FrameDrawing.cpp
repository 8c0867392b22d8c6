#include "ui/FrameDrawing.h"

#include "platform/window/ColorRef.h"

namespace norvik {
namespace {

PixelView ViewOf(const BMData& picture) {
    // The copies only read the source view.
    return {const_cast<std::uint32_t*>(picture.Pixels().data()), picture.Width(), picture.Height(),
            picture.Width()};
}

int MixChannel(std::uint32_t a, std::uint32_t b, int shift, double x) {
    const double first = static_cast<double>((a >> shift) & 0xFF);
    const double second = static_cast<double>((b >> shift) & 0xFF);
    return static_cast<int>(x * first + (1.0 - x) * second);
}

}  // namespace

std::uint32_t MixColor(std::uint32_t a, std::uint32_t b, double x) {
    return PixelOf(MixChannel(a, b, 16, x), MixChannel(a, b, 8, x), MixChannel(a, b, 0, x));
}

void CopyPicture(const BMData& picture, FramePixels& frame, int x, int y) {
    if (!picture.Pixels().empty()) {
        CopyPixelRect(ViewOf(picture), 0, 0, frame.View(), x, y, picture.Width(), picture.Height());
    }
}

void CopyPictureKeyed(const BMData& picture, FramePixels& frame, int x, int y, std::uint32_t key) {
    if (!picture.Pixels().empty()) {
        CopyPixelRectKeyed(ViewOf(picture), 0, 0, frame.View(), x, y, picture.Width(),
                           picture.Height(), key);
    }
}

void CopyPictureArea(const BMData& picture, FramePixels& frame, int x, int y, int left, int top,
                     int right, int bottom) {
    if (!picture.Pixels().empty() && right > left && bottom > top) {
        CopyPixelRect(ViewOf(picture), left, top, frame.View(), x + left, y + top, right - left,
                      bottom - top);
    }
}

}  // namespace norvik
