/*
 * Places a window beside an owner rectangle by trying four candidate sides in order and returning
 * the first one wholly on the screen. When none fits, each side is clamped onto the screen and the
 * one overlapping the owner least is kept.
 */
#include "ui/WindowPlacement.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace norvik {
namespace {

int Clamp(int value, int low, int high) {
    return std::max(low, std::min(value, high));
}

// Gives the area two rectangles share, or 0 when they do not intersect; it is 64-bit so that a
// width times a height cannot overflow int.
std::int64_t Overlap(const PixelRect& a, const PixelRect& b) {
    const int width = std::min(a.right, b.right) - std::max(a.left, b.left);
    const int height = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return width > 0 && height > 0 ? static_cast<std::int64_t>(width) * height : 0;
}

}  // namespace

PixelRect PlaceBeside(const PixelRect& owner, int width, int height, const PixelRect& screen) {
    // Clamped so that candidates aligned with the owner stay on the screen: owner.top 900, height
    // 300 and screen bottom 1080 give a top of 780.
    const int alignedTop = Clamp(owner.top, screen.top, screen.bottom - height);
    const int alignedLeft = Clamp(owner.left, screen.left, screen.right - width);
    const std::array<PixelRect, 4> sides = {
        PixelRect{owner.right, alignedTop, owner.right + width, alignedTop + height},
        PixelRect{owner.left - width, alignedTop, owner.left, alignedTop + height},
        PixelRect{alignedLeft, owner.bottom, alignedLeft + width, owner.bottom + height},
        PixelRect{alignedLeft, owner.top - height, alignedLeft + width, owner.top}};
    for (const PixelRect& side : sides) {
        if (side.left >= screen.left && side.top >= screen.top && side.right <= screen.right &&
            side.bottom <= screen.bottom) {
            return side;
        }
    }
    PixelRect best{};
    std::int64_t bestOverlap = -1;
    for (const PixelRect& side : sides) {
        const int left = Clamp(side.left, screen.left, screen.right - width);
        const int top = Clamp(side.top, screen.top, screen.bottom - height);
        const PixelRect onScreen{left, top, left + width, top + height};
        const std::int64_t overlap = Overlap(onScreen, owner);
        // The strict less-than keeps the earlier side on a tie, so right wins over left at equal
        // overlap.
        if (bestOverlap < 0 || overlap < bestOverlap) {
            best = onScreen;
            bestOverlap = overlap;
        }
    }
    return best;
}

}  // namespace norvik
