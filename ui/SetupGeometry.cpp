/*
 * Derives the window's fixed positions from its design size and start picture size with integer
 * arithmetic, truncating both radii toward zero.
 */
#include "ui/SetupGeometry.h"

#include <cmath>

namespace norvik {
namespace {

int TruncatedDistance(int x0, int y0, int x1, int y1) {
    return static_cast<int>(std::hypot(static_cast<double>(x1 - x0), static_cast<double>(y1 - y0)));
}

}  // namespace

SetupGeometry MakeSetupGeometry(int designWidth, int designHeight, int pictureWidth,
                                int pictureHeight, int scale) {
    SetupGeometry geometry;
    geometry.scale = scale;
    geometry.designWidth = designWidth;
    geometry.designHeight = designHeight;
    geometry.centreX = designWidth / 2;
    geometry.centreY = designHeight - 50;
    geometry.picOriginX = geometry.centreX - pictureWidth / 2;
    geometry.picOriginY = (geometry.centreY - pictureHeight) / 2;
    // For example, a 620 by 400 design with a 200 by 200 picture gives centre 310, 350, origin
    // 210, 75, revealRadiusMax 467 (to corner 0, 0) and logoRadius 292 (to the origin).
    geometry.revealRadiusMax = TruncatedDistance(geometry.centreX, geometry.centreY, 0, 0);
    geometry.logoRadius = TruncatedDistance(geometry.centreX, geometry.centreY, geometry.picOriginX,
                                            geometry.picOriginY);
    return geometry;
}

}  // namespace norvik
