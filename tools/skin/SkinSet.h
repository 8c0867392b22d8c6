#pragma once

#include <map>

#include "tools/skin/Canvas.h"

namespace norvik::skin {

// Every picture of the skin, drawn once: bitmaps by resource id, and the window icon.
struct SkinSet {
    std::map<int, Canvas> bitmaps;
    Canvas icon{1, 1, CAIRO_FORMAT_ARGB32};

    // The bitmap of resource id; the id must be one the set holds.
    const Canvas& Bitmap(int id) const { return bitmaps.at(id); }
};

// Draws the whole skin.
SkinSet DrawSkin();

}  // namespace norvik::skin
