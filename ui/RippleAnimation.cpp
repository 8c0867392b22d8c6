/*
 * Renders the waiting animation: grey rings spreading from the centre on white, a logo while the
 * reveal is small, and a growing disc through which the background picture shows. The constructor
 * stores each frame pixel's distance from the centre, in client pixels. Each Render picks the
 * reveal radius, ages the ripples, turns them into a colour ramp indexed by distance, maps every
 * pixel through that ramp, and then lays the logo and the disc over it. Render keeps the ripple
 * list, the reveal counter and the cached background copy between calls.
 */
#include "ui/RippleAnimation.h"

#include <algorithm>
#include <cmath>

#include "platform/window/ColorRef.h"
#include "ui/FrameDrawing.h"

namespace norvik {
namespace {

constexpr std::uint32_t kWhite = 0x00FFFFFF;
constexpr std::uint32_t kRippleGrey = PixelOf(153, 153, 153);
constexpr int kSmallestReveal = 15;
constexpr std::uint32_t kRippleInterval = 700;
// A ripple lives for 5000 ms and fades during its last 2000.
constexpr std::uint32_t kRippleLife = 5000;
constexpr std::uint32_t kFadeTime = 2000;
constexpr double kRippleSpeed = 0.178;  // pixels per millisecond

}  // namespace

RippleAnimation::RippleAnimation(const SetupGeometry& geometry, const BMData& logoPicture,
                                 const BMData& backgroundPicture)
    : geometry_(geometry),
      logoPicture_(logoPicture),
      backgroundPicture_(backgroundPicture),
      distances_(static_cast<std::size_t>(PixelWidth()) * PixelHeight()) {
    // Distances are in client pixels: with scale 2, frame pixel x 10 is client x 5, and centreX is
    // subtracted from that.
    const double scale = geometry.scale;
    for (int y = 0; y < PixelHeight(); ++y) {
        for (int x = 0; x < PixelWidth(); ++x) {
            const double dx = x / scale - geometry.centreX;
            const double dy = y / scale - geometry.centreY;
            distances_[static_cast<std::size_t>(y) * PixelWidth() + x] =
                std::sqrt(dx * dx + dy * dy);
        }
    }
}

int RippleAnimation::Render(FramePixels& frame, std::uint32_t now, int installPermille) {
    const int radius = NextRevealRadius(installPermille);
    AgeRipples(now);
    BuildRamp();
    MapDistancesThroughRamp(frame);
    // The logo is drawn only while the reveal radius is below the logo radius.
    if (radius < geometry_.logoRadius) {
        CopyPictureKeyed(logoPicture_, frame, geometry_.picOriginX, geometry_.picOriginY, kWhite);
    }
    if (radius > 0) {
        Reveal(frame, radius);
    }
    return radius;
}

int RippleAnimation::NextRevealRadius(int installPermille) {
    // The target grows linearly from kSmallestReveal at 0 permille to revealRadiusMax at 1000:
    // with a maximum of 115, 500 permille gives 100 * 500 / 1000 + 15 = 65.
    const int target =
        (geometry_.revealRadiusMax - kSmallestReveal) * installPermille / 1000 + kSmallestReveal;
    // The radius grows one pixel per frame up to the target and drops to the target at once if the
    // target falls.
    ++revealCounter_;
    if (revealCounter_ < target) {
        return revealCounter_;
    }
    revealCounter_ = target;
    return target;
}

void RippleAnimation::AgeRipples(std::uint32_t now) {
    // A ripple is added on the first frame and then whenever the newest is at least 700 ms old, so
    // ripples_ stays ordered oldest first.
    if (ripples_.empty() || now - ripples_.back().born >= kRippleInterval) {
        Ripple ripple;
        ripple.born = now;
        ripples_.push_back(ripple);
    }
    for (auto ripple = ripples_.begin(); ripple != ripples_.end();) {
        const std::uint32_t age = now - ripple->born;
        if (age >= kRippleLife) {
            ripple = ripples_.erase(ripple);
            continue;
        }
        const std::uint32_t left = kRippleLife - age;
        // Alpha stays at 0.05 until the last 2000 ms, then falls linearly to 0: 1000 ms left gives
        // 0.025.
        ripple->alpha = left < kFadeTime ? static_cast<float>(left * 0.000025) : 0.05f;
        // At 0.178 pixels per millisecond, a ripple ends its life just short of radius 890.
        ripple->radius = static_cast<int>(age * kRippleSpeed);
        ++ripple;
    }
}

// White outside the oldest ring, one band per ripple, each darker towards the centre.
void RippleAnimation::BuildRamp() {
    ramp_.fill(kWhite);
    std::uint32_t colour = kWhite;
    int previous = 0;
    for (const Ripple& ripple : ripples_) {
        colour = MixColor(colour, kRippleGrey, 1.0 - ripple.alpha);
        // Older ripples come first and have larger radii, so each band runs from a ripple's radius
        // out to the previous one's: radii 300, 175 and 50 fill 0 to 300, then 175 to 300, then 50
        // to 175, and the last fill covers 0 to 50.
        const int from = std::clamp(std::min(previous, ripple.radius), 0, kRampSize);
        const int to = std::clamp(std::max(previous, ripple.radius), 0, kRampSize);
        std::fill(ramp_.begin() + from, ramp_.begin() + to, colour);
        previous = ripple.radius;
    }
    // The disc inside the newest ripple gets one more mix toward grey.
    std::fill(ramp_.begin(), ramp_.begin() + std::clamp(previous, 0, kRampSize),
              MixColor(colour, kRippleGrey, 0.95));
}

void RippleAnimation::MapDistancesThroughRamp(FramePixels& frame) const {
    // Only the overlap of the frame and the distance table is written.
    const int width = std::min(frame.PixelWidth(), PixelWidth());
    const int height = std::min(frame.PixelHeight(), PixelHeight());
    for (int y = 0; y < height; ++y) {
        std::uint32_t* row = frame.Row(y);
        const double* distance = distances_.data() + static_cast<std::size_t>(y) * PixelWidth();
        for (int x = 0; x < width; ++x) {
            // A distance past the ramp uses its last entry, which stays white unless some ripple's
            // radius reached the ramp's end.
            row[x] = ramp_[std::min(static_cast<int>(distance[x]), kRampSize - 1)];
        }
    }
}

// Inside the disc the background shows; its edge pixel blends the two by the distance's
// fraction, so the edge is one pixel of anti-aliasing (one pixel of the frame's own grain).
void RippleAnimation::Reveal(FramePixels& frame, int radius) {
    if (backgroundPicture_.Pixels().empty()) {
        return;
    }
    const int s = geometry_.scale;
    // The background is drawn into a frame-sized copy on the first reveal, and that copy is reused
    // afterwards.
    if (!revealCopy_) {
        revealCopy_ =
            std::make_unique<FramePixels>(geometry_.designWidth, geometry_.designHeight, kWhite, s);
        CopyPicture(backgroundPicture_, *revealCopy_, 0, 0);
    }
    const int width = std::min(frame.PixelWidth(), PixelWidth());
    const int height = std::min(frame.PixelHeight(), PixelHeight());
    // The loops cover only the disc's bounding square in frame pixels, clipped to the frame.
    const int top = std::max((geometry_.centreY - radius) * s, 0);
    const int bottom = std::min((geometry_.centreY + radius) * s, height);
    const int left = std::max((geometry_.centreX - radius) * s, 0);
    const int right = std::min((geometry_.centreX + radius) * s, width);
    const int pixelRadius = radius * s;
    for (int y = top; y < bottom; ++y) {
        std::uint32_t* row = frame.Row(y);
        const std::uint32_t* background = revealCopy_->Row(y);
        const double* distance = distances_.data() + static_cast<std::size_t>(y) * PixelWidth();
        for (int x = left; x < right; ++x) {
            const double d = distance[x] * s;
            const int whole = static_cast<int>(d);
            if (whole >= pixelRadius) {
                continue;
            }
            // Only the pixel whose whole distance is one below the radius is blended by the
            // fraction: with pixelRadius 40, d 39.25 gives a 0.25 mix, while d 38.9 takes the
            // background outright.
            row[x] = pixelRadius == whole + 1 ? MixColor(row[x], background[x], d - whole)
                                              : background[x];
        }
    }
}

}  // namespace norvik
