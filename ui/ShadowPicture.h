#pragma once

#include <cstdint>

#include "platform/window/ColorRef.h"
#include "platform/window/LayeredWindow.h"

namespace norvik {

// How the drop shadow looks: the alpha of its core, the width of its soft edge, how far it
// reaches beyond the window on each side, its offset and its colour.
struct ShadowLooks {
    int darkness = 30;
    int sharpness = 30;
    int size = 30;
    int xOffset = 0;
    int yOffset = 0;
    COLORREF colour = RGB(50, 50, 50);
};

// The shadow picture of a rectangular window of width × height: (width + 2 × size) ×
// (height + 2 × size) premultiplied pixels, a soft border around the window's outline whose
// alpha falls from darkness at the window's edge to 0 at size pixels out, transparent under the
// window itself.
AlphaPicture RenderShadow(const ShadowLooks& looks, int width, int height);

}  // namespace norvik
