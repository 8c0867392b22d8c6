#pragma once

#include "platform/window/PixelRect.h"

namespace norvik {

// A control's rectangle in its owner's client coordinates; right and bottom are the edges.
class CommonRect {
  public:
    CommonRect() = default;
    CommonRect(int left, int top, int right, int bottom)
        : left(left), top(top), right(right), bottom(bottom) {}
    virtual ~CommonRect() = default;

    void Set(int newLeft, int newTop, int newRight, int newBottom);
    // Shrinks by n on every side; left and top never go below 0.
    void Deflate(int n);
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    PixelRect ToPixelRect() const { return {left, top, right, bottom}; }

    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

}  // namespace norvik
