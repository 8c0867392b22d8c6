#pragma once

namespace norvik {

// The fixed places of the setup window's views, in client pixels of the design size.
struct SetupGeometry {
    int designWidth = 0;
    int designHeight = 0;
    int centreX = 0;  // the ripples' and the reveal disc's centre
    int centreY = 0;
    int picOriginX = 0;  // top-left corner of the start, ring, logo and retry pictures
    int picOriginY = 0;
    int revealRadiusMax = 0;  // the disc that covers the whole window
    int logoRadius = 0;       // the disc radius from which the logo is no longer drawn
    int scale = 1;            // pixels of the window's frames per client pixel, each way
};

// The geometry of a window of the design size whose start picture has the picture size
// (integer arithmetic; radii truncated), painted at the scale (2 on a doubled screen).
SetupGeometry MakeSetupGeometry(int designWidth, int designHeight, int pictureWidth,
                                int pictureHeight, int scale = 1);

}  // namespace norvik
