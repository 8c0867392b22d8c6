#include "ui/HyLinkCtrlEx.h"

namespace norvik {

void HyLinkCtrlEx::SetHoverFont(const TextFont* font) {
    std::lock_guard<std::mutex> lock(lock_);
    hoverFont_ = font;
}

const TextFont* HyLinkCtrlEx::StateFontLocked() const {
    const bool highlighted = state_ == kStateHover || state_ == kStatePressed;
    return highlighted && hoverFont_ != nullptr ? hoverFont_ : font_;
}

}  // namespace norvik
