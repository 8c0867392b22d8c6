/*
 * Draws a TextLooks through the draw context, and skips the call for an empty text.
 */
#include "ui/ControlLooks.h"

namespace norvik {

void DrawTextLooks(DrawContext& dc, const TextLooks& looks) {
    if (!looks.text.empty()) {
        PixelRect rect = looks.rect;
        dc.DrawText(looks.text, rect, looks.format, looks.font, looks.colour);
    }
}

}  // namespace norvik
