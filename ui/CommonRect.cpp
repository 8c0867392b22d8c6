/*
 * Sets a rectangle's four edges, and shrinks it by n on each side with left and top clamped at
 * zero.
 */
#include "ui/CommonRect.h"

#include <algorithm>

namespace norvik {

void CommonRect::Set(int newLeft, int newTop, int newRight, int newBottom) {
    left = newLeft;
    top = newTop;
    right = newRight;
    bottom = newBottom;
}

void CommonRect::Deflate(int n) {
    left = std::max(0, left + n);
    top = std::max(0, top + n);
    right -= n;
    bottom -= n;
}

}  // namespace norvik
