#pragma once

#include "ui/BMData.h"

namespace norvik {

// The pictures of the setup window whose pixels its views need, loaded once and kept for the
// window's life.
struct SetupPictures {
    BMData start;       // 190: emblem with the pale ring
    BMData logo;        // 132: emblem over the ripples
    BMData finished;    // 133: finished emblem
    BMData ring;        // 183: emblem with the coloured ring
    BMData retry;       // 182: retry picture
    BMData background;  // 185: full-window background

    // Loads all six at the scale (2: the doubled pictures), in the order above; a missing one
    // stays empty.
    void Load(int scale = 1);
};

}  // namespace norvik
