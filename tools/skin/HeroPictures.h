#pragma once

#include "tools/skin/Canvas.h"

namespace norvik::skin {

// The large pictures of the setup window: start, ring, logo, retry, finished, background.

// Where the finished picture's centre lands in the window (it is copied 50 pixels right of the
// start picture's origin), so that the hero of the background sits on the same spot.
constexpr double kHeroWindowX = 311.0;
constexpr double kHeroWindowY = 149.5;
constexpr double kHeroRadius = 84.0;

Canvas MakeStartPicture();
Canvas MakeRingPicture();
Canvas MakeLogoPicture();
Canvas MakeFinishedPicture();
Canvas MakeRetryPicture();
Canvas MakeFullWindowBackground();
// The window icon: 256 × 256 with transparent corners.
Canvas MakeWindowIcon();

}  // namespace norvik::skin
