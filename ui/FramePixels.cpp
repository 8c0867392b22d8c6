/*
 * Holds a frame as one row-major vector, sized from the clamped width, height and scale, and fills
 * it, copies into it, exposes it as a view or hands it to a picture.
 */
#include "ui/FramePixels.h"

#include <algorithm>

namespace norvik {

FramePixels::FramePixels(int width, int height, std::uint32_t fill, int scale)
    : width_(std::max(width, 0)),
      height_(std::max(height, 0)),
      scale_(std::max(scale, 1)),
      pixels_(static_cast<std::size_t>(PixelWidth()) * PixelHeight(), fill) {}

void FramePixels::Fill(std::uint32_t pixel) {
    std::fill(pixels_.begin(), pixels_.end(), pixel);
}

void FramePixels::CopyFrom(const FramePixels& other) {
    // A frame of a different size leaves this one unchanged, so the copy never writes past the
    // vector.
    if (other.pixels_.size() == pixels_.size()) {
        std::copy(other.pixels_.begin(), other.pixels_.end(), pixels_.begin());
    }
}

PixelView FramePixels::View() {
    return {pixels_.data(), PixelWidth(), PixelHeight(), PixelWidth()};
}

void FramePixels::PutInto(PixelSurface& picture) const {
    picture.SetPixels(pixels_.data(), pixels_.size());
}

}  // namespace norvik
