#pragma once

#include "platform/window/PixelRect.h"

namespace norvik {

// Where a width × height window stands beside owner on screen: right of it, else left of it,
// else below, else above, the first of these that lies wholly on the screen, each aligned with
// the owner's top (or left) edge as far as the screen allows. When none fits, the place on the
// screen that covers the least of owner.
PixelRect PlaceBeside(const PixelRect& owner, int width, int height, const PixelRect& screen);

}  // namespace norvik
