#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/window/PixelSurface.h"

namespace norvik {

// A skin picture together with a copy of its pixels as 0x00RRGGBB values, rows top to bottom,
// for the views that draw pixel by pixel. Loaded at scale 2 (a doubled screen), it holds the
// skin's doubled picture: its size stays the plain picture's, its pixels are twice as many each
// way.
class BMData {
  public:
    BMData() = default;
    virtual ~BMData() = default;
    BMData(const BMData&) = delete;
    BMData& operator=(const BMData&) = delete;

    // Replaces what is held by bitmap resource id at the scale (1 or 2). False, and empty
    // (0 × 0, no pixels), when the picture is missing or unreadable.
    bool Load(int id, int scale = 1);

    const PixelSurface* Bitmap() const { return bitmap_.get(); }
    // The size in client pixels.
    int Width() const { return width_; }
    int Height() const { return height_; }
    int Scale() const { return scale_; }
    // (Width × Scale) × (Height × Scale) pixels.
    const std::vector<std::uint32_t>& Pixels() const { return pixels_; }

  private:
    std::unique_ptr<PixelSurface> bitmap_;
    int width_ = 0;
    int height_ = 0;
    int scale_ = 1;
    std::vector<std::uint32_t> pixels_;
};

}  // namespace norvik
