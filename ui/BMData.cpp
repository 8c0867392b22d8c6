/*
 * Load resets every field, so a failed load leaves 0 × 0 at scale 1, and then fills the fields
 * from the decoded picture.
 */
#include "ui/BMData.h"

#include "ui/SkinBitmap.h"

namespace norvik {

bool BMData::Load(int id, int scale) {
    bitmap_.reset();
    pixels_.clear();
    width_ = 0;
    height_ = 0;
    scale_ = 1;
    std::unique_ptr<PixelSurface> picture = DecodeSkinPicture(id, scale);
    if (!picture) {
        return false;
    }
    width_ = picture->Width();
    height_ = picture->Height();
    scale_ = picture->Scale();
    pixels_ = picture->CopyPixels();
    bitmap_ = std::move(picture);
    // A decoded picture with no pixels still counts as a failure, even though it is kept.
    return !pixels_.empty();
}

}  // namespace norvik
