#pragma once

#include "ui/ButtonCtrlEx.h"

namespace norvik {

// A link: a button drawn as text, in a second font while hovered or pressed.
class HyLinkCtrlEx : public ButtonCtrlEx {
  public:
    using ButtonCtrlEx::ButtonCtrlEx;

    virtual void SetHoverFont(const TextFont* font);
    // A link named by its text.
    bool Describe(AccessibleItem& item) const override;

  protected:
    const TextFont* StateFontLocked() const override;

  private:
    const TextFont* hoverFont_ = nullptr;
};

}  // namespace norvik
