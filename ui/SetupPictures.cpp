/*
 * Loads each of the six pictures by its number at the one scale given, one after another.
 */
#include "ui/SetupPictures.h"

namespace norvik {

void SetupPictures::Load(int scale) {
    start.Load(190, scale);
    logo.Load(132, scale);
    finished.Load(133, scale);
    ring.Load(183, scale);
    retry.Load(182, scale);
    background.Load(185, scale);
}

}  // namespace norvik
