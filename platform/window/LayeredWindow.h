#pragma once

#include <cstdint>
#include <vector>

namespace norvik {

// A picture with per-pixel alpha: premultiplied 0xAARRGGBB values, rows top to bottom.
struct AlphaPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
};

// A borderless window that shows an alpha picture blended over whatever lies below it, takes no
// input (clicks reach the window below) and never takes the focus. UI thread only.
class ILayeredWindow {
  public:
    virtual ~ILayeredWindow() = default;

    // Shows the picture with its top-left corner at the screen point (x, y), sized to it.
    virtual void Update(const AlphaPicture& picture, int x, int y) = 0;
    // Moves the window to the screen point, keeping its picture.
    virtual void Move(int x, int y) = 0;
    // Shows the window (without activating it) or hides it.
    virtual void SetShown(bool shown) = 0;
};

}  // namespace norvik
