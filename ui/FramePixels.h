#pragma once

#include <cstdint>
#include <vector>

#include "platform/window/PixelSurface.h"

namespace norvik {

// One picture of the setup window's animation in memory: width × height client pixels, each
// scale × scale pixels 0x00RRGGBB (scale 2 on a doubled screen), rows top to bottom. Rows,
// At and View are in the frame's own pixels. Used by one thread at a time.
class FramePixels {
  public:
    FramePixels(int width, int height, std::uint32_t fill, int scale = 1);

    // The size in client pixels.
    int Width() const { return width_; }
    int Height() const { return height_; }
    int Scale() const { return scale_; }
    // The size in the frame's own pixels.
    int PixelWidth() const { return width_ * scale_; }
    int PixelHeight() const { return height_ * scale_; }
    std::uint32_t* Row(int y) {
        return pixels_.data() + static_cast<std::size_t>(y) * PixelWidth();
    }
    const std::uint32_t* Row(int y) const {
        return pixels_.data() + static_cast<std::size_t>(y) * PixelWidth();
    }
    std::uint32_t At(int x, int y) const { return Row(y)[x]; }
    const std::vector<std::uint32_t>& Pixels() const { return pixels_; }

    void Fill(std::uint32_t pixel);
    // Copies every pixel of other, which must have the same size.
    void CopyFrom(const FramePixels& other);
    // For the copies of platform/PixelSurface.h.
    PixelView View();
    // Puts the pixels into a picture of the same size and scale (an off-screen bitmap).
    void PutInto(PixelSurface& picture) const;

  private:
    int width_;
    int height_;
    int scale_;
    std::vector<std::uint32_t> pixels_;
};

}  // namespace norvik
