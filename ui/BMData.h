#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/window/PixelSurface.h"

namespace norvik {

// A skin picture together with a copy of its pixels as 0x00RRGGBB values, rows top to bottom,
// for the views that draw pixel by pixel.
class BMData {
  public:
    BMData() = default;
    virtual ~BMData() = default;
    BMData(const BMData&) = delete;
    BMData& operator=(const BMData&) = delete;

    // Replaces what is held by bitmap resource id. False, and empty (0 × 0, no pixels), when
    // the picture is missing or unreadable.
    bool Load(int id);

    const PixelSurface* Bitmap() const { return bitmap_.get(); }
    int Width() const { return width_; }
    int Height() const { return height_; }
    const std::vector<std::uint32_t>& Pixels() const { return pixels_; }

  private:
    std::unique_ptr<PixelSurface> bitmap_;
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> pixels_;
};

}  // namespace norvik
