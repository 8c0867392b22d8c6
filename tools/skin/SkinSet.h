#pragma once

#include <map>

#include "tools/skin/Canvas.h"

namespace norvik::skin {

// Every picture of the skin, drawn once at one scale: bitmaps by resource id, and the window icon
// (256 × 256 at every scale).
struct SkinSet {
    std::map<int, Canvas> bitmaps;
    Canvas icon{1, 1, CAIRO_FORMAT_ARGB32};

    // The bitmap of resource id; the id must be one the set holds.
    const Canvas& Bitmap(int id) const { return bitmaps.at(id); }
};

// Draws the whole skin at the scale: 1, or 2 for the doubled pictures of doubled screens.
SkinSet DrawSkin(int scale);

}  // namespace norvik::skin
