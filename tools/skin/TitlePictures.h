#pragma once

#include "tools/skin/Backdrop.h"

namespace norvik::skin {

// A product-title image: a small emblem and the product's name in one line 15 pixels high.
// Light images are drawn for the white page, dark ones for the finished background. The
// lettering is kept within the 206-pixel rectangle the window gives a title, whatever the
// picture's width.
struct TitleLook {
    int width;
    bool dark;
    bool x64;
};

// At the scale given (2: the doubled skin); the lettering's size is chosen the same way at every
// scale.
Canvas MakeTitleImage(const TitleLook& look, const Backdrop& backdrop, int scale);

}  // namespace norvik::skin
