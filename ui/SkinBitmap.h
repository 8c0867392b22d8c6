#pragma once

#include <memory>

#include "platform/window/PixelSurface.h"
#include "ui/CommonCtrl.h"

namespace norvik {

// The resource type of the skin's pictures drawn at twice the size, by the same ids.
inline constexpr char kDoubledBitmapType[] = "BITMAP@2X";

// Decodes the picture of bitmap resource id at the scale: 1, or 2 for the doubled picture (the
// plain one enlarged, with a log line, when the skin has no doubled one); null (and a log line)
// when there is none or it cannot be read.
std::unique_ptr<PixelSurface> DecodeSkinPicture(int id, int scale = 1);

// The control picture of bitmap resource id, or null; it carries the doubled picture too
// (PixelSurface::ForScale), which doubled windows draw. Pictures are decoded once and live until
// the process ends, so every control may keep the handle. Any thread.
BitmapHandle LoadSkinBitmap(int id);

}  // namespace norvik
