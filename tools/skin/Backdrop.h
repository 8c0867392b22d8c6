#pragma once

#include <functional>

#include "tools/skin/Canvas.h"

namespace norvik::skin {

// What a control picture is drawn over: the colour or the part of a larger picture that the
// window shows around it, since control pictures are copied whole, without a key.
using Backdrop = std::function<void(Canvas&)>;

// A backdrop of one colour.
Backdrop SolidBackdrop(Rgb colour);
// A backdrop cut from a larger picture at (x, y), the place where the control sits on it.
Backdrop CutBackdrop(const Canvas& picture, int x, int y);
// An RGB24 canvas of the size and scale with the backdrop already drawn.
Canvas WithBackdrop(int width, int height, const Backdrop& backdrop, int scale);

}  // namespace norvik::skin
