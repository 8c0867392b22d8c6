#pragma once

#include <cairo.h>

#include <functional>

#include "tools/skin/Canvas.h"

namespace norvik::skin {

// Draws a picture that the window copies with a colour key. The drawing runs on a transparent
// layer; where nothing was drawn the result is exactly the key, and every drawn pixel is blended
// over the colour the picture lands on (so soft edges match that colour, not the key) and is
// kept off the key, so that no visible pixel is skipped by the copy.
// The canvas has the size and scale given.
Canvas RenderKeyed(int width, int height, Rgb key, Rgb landing,
                   const std::function<void(cairo_t*)>& draw, int scale);

// A colour one step away from the key in its blue channel.
Rgb AwayFromKey(Rgb key);

}  // namespace norvik::skin
