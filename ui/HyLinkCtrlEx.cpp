/*
 * Makes a button that draws in a hover font while hovered or pressed and describes itself to
 * assistive technology as a link.
 */
#include "ui/HyLinkCtrlEx.h"

namespace norvik {

void HyLinkCtrlEx::SetHoverFont(const TextFont* font) {
    std::lock_guard<std::mutex> lock(lock_);
    hoverFont_ = font;
}

const TextFont* HyLinkCtrlEx::StateFontLocked() const {
    // The hover font is used only in the hover and pressed states, and only when one was set;
    // otherwise looks_.font is used.
    const bool highlighted = state_ == kStateHover || state_ == kStatePressed;
    return highlighted && hoverFont_ != nullptr ? hoverFont_ : looks_.font;
}

bool HyLinkCtrlEx::Describe(AccessibleItem& item) const {
    if (!ButtonCtrlEx::Describe(item)) {
        return false;
    }
    item.role = AccessibleRole::Link;
    return true;
}

}  // namespace norvik
