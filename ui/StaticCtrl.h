#pragma once

#include "ui/CommonCtrl.h"

namespace norvik {

// A label or picture: its first state picture, then its text; no mouse behaviour.
class StaticCtrl : public CommonCtrl {
  public:
    using CommonCtrl::CommonCtrl;

    // Without dc it draws on the owner's window. With DT_EDITCONTROL, text shorter than the
    // rectangle is centred vertically in it.
    int Draw(DrawContext* dc) override;
    // A label with its text; a picture alone tells a reader nothing and is left out.
    bool Describe(AccessibleItem& item) const override;

  private:
    int DrawOn(DrawContext& dc);
};

}  // namespace norvik
