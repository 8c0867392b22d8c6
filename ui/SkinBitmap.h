#pragma once

#include <memory>

#include "platform/window/PixelSurface.h"
#include "ui/CommonCtrl.h"

namespace norvik {

// Decodes the picture of bitmap resource id; null (and a log line) when there is none or it
// cannot be read.
std::unique_ptr<PixelSurface> DecodeSkinPicture(int id);

// The control picture of bitmap resource id, or null. Pictures are decoded once and live until
// the process ends, so every control may keep the handle. Any thread.
BitmapHandle LoadSkinBitmap(int id);

}  // namespace norvik
