#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "ui/BMData.h"
#include "ui/FramePixels.h"
#include "ui/SetupGeometry.h"

namespace norvik {

// A grey ring spreading from the ripples' centre.
struct Ripple {
    int radius = 0;
    std::uint32_t born = 0xFFFFFFFF;  // millisecond tick
    float alpha = 0.05f;
};

// The install animation: grey ripples born every 700 ms spread from the centre for 5 s, the logo
// stays over them until a disc that grows with the install progress (one pixel per frame)
// reveals the full-window background. Radii are client pixels; on a doubled frame every pixel
// of it is measured on its own, so the ring and disc edges follow the circles at that grain.
// Used by the frame thread alone.
class RippleAnimation {
  public:
    static constexpr int kRampSize = 1024;

    // The pictures, of the geometry's scale, must outlive the animation.
    RippleAnimation(const SetupGeometry& geometry, const BMData& logoPicture,
                    const BMData& backgroundPicture);

    // Renders the frame (of the geometry's size and scale) at the millisecond tick now for the
    // install progress (0 … 1000); returns the radius of the reveal disc it drew.
    int Render(FramePixels& frame, std::uint32_t now, int installPermille);
    // The disc starts from nothing again.
    void ResetReveal() { revealCounter_ = 0; }

    const std::deque<Ripple>& Ripples() const { return ripples_; }
    const std::array<std::uint32_t, kRampSize>& Ramp() const { return ramp_; }

  private:
    int NextRevealRadius(int installPermille);
    void AgeRipples(std::uint32_t now);
    void BuildRamp();
    void MapDistancesThroughRamp(FramePixels& frame) const;
    void Reveal(FramePixels& frame, int radius);
    int PixelWidth() const { return geometry_.designWidth * geometry_.scale; }
    int PixelHeight() const { return geometry_.designHeight * geometry_.scale; }

    SetupGeometry geometry_;
    const BMData& logoPicture_;
    const BMData& backgroundPicture_;
    // From the centre in client pixels, one per pixel of a frame of the design size and scale.
    std::vector<double> distances_;
    std::array<std::uint32_t, kRampSize> ramp_{};
    std::unique_ptr<FramePixels> revealCopy_;
    int revealCounter_ = 0;
    std::deque<Ripple> ripples_;
};

}  // namespace norvik
