#pragma once

#include <memory>
#include <string>

#include "platform/window/PixelSurface.h"

namespace norvik::testing {

// The top-left width × height pixels of the X display's root window; null when the display
// cannot be opened or read.
std::unique_ptr<PixelSurface> CaptureScreen(const std::string& displayName, int width, int height);

}  // namespace norvik::testing
