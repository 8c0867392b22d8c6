#pragma once

#include <string>

#include "platform/window/ColorRef.h"
#include "platform/window/DrawContext.h"
#include "platform/window/PixelRect.h"
#include "platform/window/PixelSurface.h"
#include "platform/window/TextFont.h"
#include "platform/window/TextFormat.h"

namespace norvik {

// A picture a control shows; owned by the window or the skin, never by the control.
using BitmapHandle = const PixelSurface*;

// Visual states of a control.
inline constexpr int kStateNormal = 0;
inline constexpr int kStateHover = 1;
inline constexpr int kStatePressed = 2;
inline constexpr int kStateDisabled = 3;

// How a control looks: a text colour and a picture per visual state, whether it shows its
// pictures, its text's DT_ flags and font, and the text colour of controls without state colours.
struct ControlLooks {
    COLORREF stateColors[4] = {0, 0, 0, 0};
    BitmapHandle stateBitmaps[4] = {nullptr, nullptr, nullptr, nullptr};
    bool useBitmaps = false;
    unsigned format = DT_SINGLELINE | DT_VCENTER | DT_CENTER;
    const TextFont* font = nullptr;
    COLORREF color = 0;
};

// What one text drawing needs.
struct TextLooks {
    std::wstring text;
    PixelRect rect;
    unsigned format = 0;
    const TextFont* font = nullptr;
    COLORREF colour = 0;
};

// Sets one value per visual state.
template <typename Value>
void SetPerState(Value (&values)[4], Value normal, Value hover, Value pressed, Value disabled) {
    values[kStateNormal] = normal;
    values[kStateHover] = hover;
    values[kStatePressed] = pressed;
    values[kStateDisabled] = disabled;
}

// Draws the text as the looks say; nothing for an empty text.
void DrawTextLooks(DrawContext& dc, const TextLooks& looks);

}  // namespace norvik
