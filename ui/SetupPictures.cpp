#include "ui/SetupPictures.h"

namespace norvik {

void SetupPictures::Load() {
    start.Load(190);
    logo.Load(132);
    finished.Load(133);
    ring.Load(183);
    retry.Load(182);
    background.Load(185);
}

}  // namespace norvik
