#pragma once

#include <string>

#include "platform/window/ColorRef.h"
#include "platform/window/PixelRect.h"
#include "platform/window/PixelSurface.h"
#include "platform/window/TextFont.h"

typedef struct _cairo cairo_t;

namespace norvik {

// Draws into one picture: solid fills, straight picture copies and text. Everything drawn is
// clipped to the rectangle it was given and to the picture. Used by one thread at a time.
class DrawContext {
  public:
    explicit DrawContext(PixelSurface& target);
    ~DrawContext();
    DrawContext(const DrawContext&) = delete;
    DrawContext& operator=(const DrawContext&) = delete;

    PixelSurface& Target() const { return target_; }

    // Fills the rectangle with the colour.
    void FillSolid(const PixelRect& rect, COLORREF colour);
    // Copies the top-left width × height pixels of the picture to (x, y), unchanged; a picture
    // smaller than that is copied whole. Nothing happens without a picture. On a picture of
    // another scale the picture's copy of that scale is used (PixelSurface::ForScale), else it is
    // resampled.
    void Blit(const PixelSurface* picture, int x, int y, int width, int height);
    // Draws the text in rect with the DT_ flags, on a transparent background, in the colour,
    // with the font (a default one when none is given). With DT_CALCRECT nothing is drawn: rect's
    // bottom (and, for unwrapped text, its right) are set to the text's extent. Returns the
    // height of the text in pixels.
    int DrawText(const std::wstring& text, PixelRect& rect, unsigned format, const TextFont* font,
                 COLORREF colour);

  private:
    PixelSurface& target_;
    cairo_t* context_;
};

}  // namespace norvik
