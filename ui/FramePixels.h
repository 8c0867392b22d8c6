#pragma once

#include <cstdint>
#include <vector>

#include "platform/window/PixelSurface.h"

namespace norvik {

// One picture of the setup window's animation in memory: width × height pixels 0x00RRGGBB, rows
// top to bottom. Used by one thread at a time.
class FramePixels {
  public:
    FramePixels(int width, int height, std::uint32_t fill);

    int Width() const { return width_; }
    int Height() const { return height_; }
    std::uint32_t* Row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * width_; }
    const std::uint32_t* Row(int y) const {
        return pixels_.data() + static_cast<std::size_t>(y) * width_;
    }
    std::uint32_t At(int x, int y) const { return Row(y)[x]; }
    const std::vector<std::uint32_t>& Pixels() const { return pixels_; }

    void Fill(std::uint32_t pixel);
    // Copies every pixel of other, which must have the same size.
    void CopyFrom(const FramePixels& other);
    // For the copies of platform/PixelSurface.h.
    PixelView View();
    // Puts the pixels into a picture of the same size (an off-screen bitmap).
    void PutInto(PixelSurface& picture) const;

  private:
    int width_;
    int height_;
    std::vector<std::uint32_t> pixels_;
};

}  // namespace norvik
