#pragma once

#include "ui/BMData.h"
#include "ui/FramePixels.h"
#include "ui/SetupGeometry.h"

namespace norvik {

// The download view's picture: the start picture gaining its coloured ring in a clockwise sweep
// from six o'clock, as far as percent (0 … 100) says. Both pictures are 311 × 311 and drawn at
// the geometry's picture origin; the frame is white around them.
void RenderRingFrame(FramePixels& frame, const BMData& startPicture, const BMData& ringPicture,
                     const SetupGeometry& geometry, int percent);

}  // namespace norvik
