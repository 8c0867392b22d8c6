// The setup window's software-drawn pictures: the download ring, the install ripples and reveal
// disc, the still and finished frames, and the frame hand-over between threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

#include "platform/window/ColorRef.h"
#include "tests/ui/UiTestSupport.h"
#include "ui/FrameDrawing.h"
#include "ui/FrameExchange.h"
#include "ui/RingFrame.h"
#include "ui/RippleAnimation.h"
#include "ui/SetupAnimation.h"
#include "ui/SetupGeometry.h"
#include "ui/SetupPictures.h"

namespace norvik {
namespace {

using testing::kWhite;

// The solid colour the test expects at the finished frame's corners (0, 0) and (621, 404), around
// the finished picture.
constexpr std::uint32_t kViolet = 0x0042237E;

// A fixture with the plain-scale pictures and the geometry of a 622 × 405 window holding 311 × 311
// pictures; each test builds its own frames and animations from them.
class SetupPicturesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        pictures_.Load();
        // Asserted here because every index below is written as y * 311 + x, so a picture of
        // another width would make the pixel comparisons read the wrong places.
        ASSERT_EQ(pictures_.start.Width(), 311);
        ASSERT_EQ(pictures_.ring.Width(), 311);
        geometry_ = MakeSetupGeometry(622, 405, 311, 311);
    }

    SetupPictures pictures_;
    SetupGeometry geometry_;
};

// The expected places put the picture square at x 156..466 and y 22..332, and the centre (311,
// 355) below it. The maximum reveal radius of 471 matches hypot(311, 355) ≈ 471.96 truncated,
// which is the distance from the centre to a top corner.
TEST(SetupGeometryTest, PlacesFollowFromTheDesignAndPictureSizes) {
    const SetupGeometry geometry = MakeSetupGeometry(622, 405, 311, 311);
    EXPECT_EQ(geometry.centreX, 311);
    EXPECT_EQ(geometry.centreY, 355);
    EXPECT_EQ(geometry.picOriginX, 156);
    EXPECT_EQ(geometry.picOriginY, 22);
    EXPECT_EQ(geometry.revealRadiusMax, 471);
    EXPECT_EQ(geometry.logoRadius, 367);
}

// The weight is the first colour's share and the result is truncated per channel. For example, 255
// × 0.95 + 153 × 0.05 = 249.9 gives 249, and 0.5 × 255 = 127.5 gives 127.
TEST(MixColorTest, BlendsEachChannelAndTruncates) {
    EXPECT_EQ(MixColor(kWhite, PixelOf(153, 153, 153), 0.95), PixelOf(249, 249, 249));
    EXPECT_EQ(MixColor(PixelOf(10, 200, 30), PixelOf(250, 0, 90), 1.0), PixelOf(10, 200, 30));
    EXPECT_EQ(MixColor(PixelOf(10, 200, 30), PixelOf(250, 0, 90), 0.0), PixelOf(250, 0, 90));
    EXPECT_EQ(MixColor(PixelOf(0, 0, 0), PixelOf(255, 255, 101), 0.5), PixelOf(127, 127, 50));
}

// Each pixel of the ring's square comes from the ring picture where the sweep has passed and
// from the start picture elsewhere; around the square the frame is white.
TEST_F(SetupPicturesTest, RingSweepsClockwiseFromSixOClock) {
    // Pairs a download percentage with a test of whether square pixel (x, y) should come from the
    // ring picture.
    struct Case {
        int percent;
        std::function<bool(int x, int y)> fromRing;
    };
    // The sweep starts at six o'clock and turns towards nine o'clock on screen. At 12 % only a
    // wedge of the bottom-left quadrant (x 50..155, y ≥ 268) is swept. At 25 % the whole
    // bottom-left quadrant is swept, at 50 % the left half, and at 75 % the left half plus the
    // top-right quadrant. Column 155 counts as left.
    const Case cases[] = {
        {0, [](int, int) { return false; }},
        {12, [](int x, int y) { return x >= 50 && x < 156 && y >= 268; }},
        {25, [](int x, int y) { return x < 156 && y >= 155; }},
        {50, [](int x, int) { return x < 156; }},
        {75, [](int x, int y) { return x < 156 || y < 155; }},
        {100, [](int, int) { return true; }},
    };
    // The frame starts as all zero and is reused across cases, so each render must rewrite every
    // pixel checked, the white margins included, or stale pixels would show.
    FramePixels frame(622, 405, 0);
    for (const Case& c : cases) {
        RenderRingFrame(frame, pictures_.start, pictures_.ring, geometry_, c.percent);
        int wrong = 0;
        for (int y = 0; y < 311; ++y) {
            for (int x = 0; x < 311; ++x) {
                const BMData& expected = c.fromRing(x, y) ? pictures_.ring : pictures_.start;
                // The frame pixel is offset by the picture origin (156, 22), while the picture
                // pixel is indexed row-major with stride 311.
                wrong += frame.At(156 + x, 22 + y) != expected.Pixels()[y * 311 + x] ? 1 : 0;
            }
        }
        EXPECT_EQ(wrong, 0) << c.percent << " %";
        // These four points lie one pixel outside the square on each side: x 155 and 467 (156 +
        // 311), and y 21 and 333 (22 + 311).
        EXPECT_EQ(frame.At(155, 200), kWhite);
        EXPECT_EQ(frame.At(467, 200), kWhite);
        EXPECT_EQ(frame.At(300, 21), kWhite);
        EXPECT_EQ(frame.At(300, 333), kWhite);
    }
}

TEST_F(SetupPicturesTest, RipplesGrowFadeAndAreReplacedEvery700Ms) {
    RippleAnimation animation(geometry_, pictures_.logo, pictures_.background);
    FramePixels frame(622, 405, 0);
    // The start tick is arbitrary. The first Render creates a ripple born at this tick, which the
    // loop then follows as the oldest.
    const std::uint32_t born = 100000;
    struct Sample {
        std::uint32_t age;
        int radius;
        float alpha;
        // The radius grows about 0.178 px per ms, truncated: 699 gives 124 and 4000 gives 712. The
        // alpha stays 0.05 until 3000 ms and then falls linearly to 0 at 5000 ms, so 4000 gives
        // 0.05 × 1000 / 2000 = 0.025. The ripple count grows by at most one per Render, so the
        // frame at 3000 ms adds only one ripple after the frame at 1000 ms.
        std::size_t ripples;
    };
    // A new ripple joins at every frame that comes 700 ms or more after the last one was born.
    const Sample samples[] = {
        {0, 0, 0.05f, 1},          {699, 124, 0.05f, 1},  {700, 124, 0.05f, 2},
        {1000, 178, 0.05f, 2},     {3000, 534, 0.05f, 3}, {4000, 712, 0.025f, 4},
        {4999, 889, 0.000025f, 5},
    };
    for (const Sample& sample : samples) {
        animation.Render(frame, born + sample.age, 0);
        // Asserted rather than expected, so that front() is never read from a list of the wrong
        // size.
        ASSERT_EQ(animation.Ripples().size(), sample.ripples) << sample.age;
        const Ripple& oldest = animation.Ripples().front();
        EXPECT_EQ(oldest.born, born) << sample.age;
        EXPECT_EQ(oldest.radius, sample.radius) << sample.age;
        EXPECT_FLOAT_EQ(oldest.alpha, sample.alpha) << sample.age;
    }
    // At 5000 ms the first ripple has faded fully and is dropped, so the front is a younger
    // ripple.
    animation.Render(frame, born + 5000, 0);
    ASSERT_FALSE(animation.Ripples().empty());
    EXPECT_NE(animation.Ripples().front().born, born) << "gone at 5000 ms";
}

// Ripples of radius 249, 124 and 0: each band between two rings takes the previous band's shade
// darkened once more by the inner ring's alpha; outside the oldest ring stays white.
TEST_F(SetupPicturesTest, RampDarkensBandByBandTowardsTheCentre) {
    RippleAnimation animation(geometry_, pictures_.logo, pictures_.background);
    FramePixels frame(622, 405, 0);
    // These frames are 700 ms apart, so at 6400 the three ripples are aged 1400, 700 and 0 ms.
    // That gives radii 249 (1400 × 0.178 = 249.2), 124 and 0.
    for (std::uint32_t now : {5000u, 5700u, 6400u}) {
        animation.Render(frame, now, 0);
    }
    ASSERT_EQ(animation.Ripples().size(), 3u);
    const std::uint32_t once = PixelOf(249, 249, 249);
    // Each band darkens the one outside it: 249 × 0.95 + 153 × 0.05 = 244.2 gives 244, and 244 ×
    // 0.95 + 7.65 = 239.45 gives 239.
    const std::uint32_t twice = MixColor(once, PixelOf(153, 153, 153), 0.95);
    const std::uint32_t thrice = MixColor(twice, PixelOf(153, 153, 153), 0.95);
    ASSERT_EQ(twice, PixelOf(244, 244, 244));
    ASSERT_EQ(thrice, PixelOf(239, 239, 239));
    // The ramp is indexed by whole-pixel distance from the centre and holds at least 1024 entries.
    // Bands change exactly at the ripple radii 124 and 249.
    const auto& ramp = animation.Ramp();
    EXPECT_EQ(ramp[0], thrice);
    EXPECT_EQ(ramp[123], thrice);
    EXPECT_EQ(ramp[124], twice);
    EXPECT_EQ(ramp[248], twice);
    EXPECT_EQ(ramp[249], kWhite);
    EXPECT_EQ(ramp[1023], kWhite);
    // Pixels take the shade of their distance from (311, 355).
    EXPECT_EQ(frame.At(311 - 200, 355), twice);
    EXPECT_EQ(frame.At(311 - 260, 355), kWhite);
}

// Render returns the reveal disc's radius, which grows by one per frame towards (471 − 15) ×
// permille / 1000 + 15. At 0 permille that target is 15. At 500 it is 456 × 500 / 1000 + 15 = 243,
// and at 1000 it is 471.
TEST_F(SetupPicturesTest, RevealDiscGrowsOnePixelPerFrameUpToWhatTheProgressAllows) {
    RippleAnimation animation(geometry_, pictures_.logo, pictures_.background);
    FramePixels frame(622, 405, 0);
    std::uint32_t now = 1;
    for (int expected = 1; expected <= 15; ++expected) {
        EXPECT_EQ(animation.Render(frame, now += 10, 0), expected);
    }
    EXPECT_EQ(animation.Render(frame, now += 10, 0), 15) << "0 per mille stops at 15";
    EXPECT_EQ(animation.Render(frame, now += 10, 500), 16);
    int radius = 16;
    // Exits once the radius reaches the 500-permille target of 243, one pixel per frame from 16.
    while (radius < 243) {
        radius = animation.Render(frame, now += 10, 500);
    }
    EXPECT_EQ(radius, (471 - 15) * 500 / 1000 + 15);
    EXPECT_EQ(animation.Render(frame, now += 10, 500), 243);
    // 300 frames are more than the 228 steps from 243 to 471, so the disc reaches its full size.
    for (int frames = 0; frames < 300; ++frames) {
        radius = animation.Render(frame, now += 10, 1000);
    }
    EXPECT_EQ(radius, 471);
    // The window shows the background but for the few corner pixels 470 or more away.
    int differing = 0;
    for (int y = 0; y < 405; ++y) {
        for (int x = 0; x < 622; ++x) {
            // The corners lie up to about 471.96 away, beyond the full radius, so only pixels
            // under 470 are compared.
            if (std::hypot(x - 311.0, y - 355.0) < 470.0) {
                differing += frame.At(x, y) != pictures_.background.Pixels()[y * 622 + x] ? 1 : 0;
            }
        }
    }
    EXPECT_EQ(differing, 0);
    // After the reset the disc starts again from 1 even at 1000 permille: growth is one pixel per
    // frame, not a jump to the target.
    animation.ResetReveal();
    EXPECT_EQ(animation.Render(frame, now += 10, 1000), 1);
}

TEST_F(SetupPicturesTest, RevealShowsTheBackgroundInsideTheDiscAndBlendsItsEdge) {
    RippleAnimation animation(geometry_, pictures_.logo, pictures_.background);
    FramePixels frame(622, 405, 0);
    int radius = 0;
    // At 1000 permille the target is 471, so the loop stops once one-per-frame growth reaches 100.
    for (std::uint32_t now = 10; radius < 100; now += 10) {
        radius = animation.Render(frame, now, 1000);
    }
    ASSERT_EQ(radius, 100);
    const auto background = [&](int x, int y) {
        return pictures_.background.Pixels()[y * 622 + x];
    };
    // Distance 50 and distance 98 are inside the disc and show the background; 150 is outside and
    // does not.
    EXPECT_EQ(frame.At(311 + 50, 355), background(311 + 50, 355));
    EXPECT_EQ(frame.At(311 - 98, 355), background(311 - 98, 355));
    EXPECT_NE(frame.At(311 - 150, 355), background(311 - 150, 355));
    // (251, 276) lies 99.2 from the centre: its pixel mixes what lay there (the logo, or the
    // ripple shade where the logo is white) with the background by the distance's fraction.
    const double distance = std::hypot(60.0, 79.0);
    // The point lies inside the picture square at picture coordinates (95, 254).
    const std::uint32_t logo = pictures_.logo.Pixels()[(276 - 22) * 311 + (251 - 156)];
    // The ramp is indexed by the truncated distance 99.
    const std::uint32_t under = logo != kWhite ? logo : animation.Ramp()[99];
    EXPECT_EQ(frame.At(251, 276), MixColor(under, background(251, 276), distance - 99));
}

TEST_F(SetupPicturesTest, LogoIsDrawnOverTheRipplesOutsideTheDisc) {
    RippleAnimation animation(geometry_, pictures_.logo, pictures_.background);
    FramePixels frame(622, 405, 0);
    // The first frame's disc has radius 1, so almost all of the logo lies outside it.
    const int radius = animation.Render(frame, 10, 0);
    ASSERT_EQ(radius, 1);
    int wrong = 0;
    for (int y = 0; y < 311; ++y) {
        for (int x = 0; x < 311; ++x) {
            const std::uint32_t logo = pictures_.logo.Pixels()[y * 311 + x];
            // White logo pixels are skipped: there the ripple shade shows instead of the logo.
            if (logo != kWhite) {
                wrong += frame.At(156 + x, 22 + y) != logo ? 1 : 0;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(SetupPicturesTest, StillAndFinishedFrames) {
    SharedSetupState state;
    int stillLayouts = 0;
    // The callback counts how many times the still layout is requested.
    SetupAnimation animation(geometry_, pictures_, state, [&] { ++stillLayouts; });
    FramePixels frame(622, 405, 0);

    // Sets a non-zero permille before the first frame. The test then expects that drawing the
    // still frame set it back to 0 and called the callback once.
    state.Update([](SetupWindowState& shown) { shown.installPermille = 640; });
    animation.RenderFrame(frame, 1);
    EXPECT_EQ(stillLayouts, 1);
    EXPECT_EQ(state.Get().installPermille, 0);
    EXPECT_EQ(frame.At(100, 100), kWhite);
    // The still frame shows the start picture in the square, here its centre pixel (155, 155),
    // with white around it.
    EXPECT_EQ(frame.At(156 + 155, 22 + 155), pictures_.start.Pixels()[155 * 311 + 155]);

    // In the done mode the whole frame is violet, with the 255 × 255 finished picture at (206,
    // 22), 50 right of the picture origin.
    state.Update([](SetupWindowState& shown) { shown.animMode = AnimDone; });
    animation.RenderFrame(frame, 2);
    EXPECT_EQ(frame.At(0, 0), kViolet);
    EXPECT_EQ(frame.At(621, 404), kViolet);
    int wrong = 0;
    for (int y = 0; y < 255; ++y) {
        for (int x = 0; x < 255; ++x) {
            const std::uint32_t pixel = pictures_.finished.Pixels()[y * 255 + x];
            wrong += frame.At(206 + x, 22 + y) != pixel ? 1 : 0;
        }
    }
    EXPECT_EQ(wrong, 0) << "the finished picture at (picOrigin.x + 50, picOrigin.y)";
}

// The mean difference, in grey levels per channel, between each 2 × 2 block of a doubled frame
// and the plain frame's pixel.
double BlockDifference(const FramePixels& plain, const FramePixels& doubled) {
    double difference = 0;
    for (int y = 0; y < plain.Height(); ++y) {
        for (int x = 0; x < plain.Width(); ++x) {
            for (int shift : {0, 8, 16}) {
                int block = 0;
                for (int dy : {0, 1}) {
                    for (int dx : {0, 1}) {
                        block += (doubled.At(2 * x + dx, 2 * y + dy) >> shift) & 0xFF;
                    }
                }
                difference += std::abs(block / 4.0 - ((plain.At(x, y) >> shift) & 0xFF));
            }
        }
    }
    return difference / (3.0 * plain.Width() * plain.Height());
}

// The number of 2 × 2 blocks of a doubled frame within the client rectangle whose pixels are
// not all alike: none when the frame is a plain one enlarged.
int MixedBlocks(const FramePixels& doubled, int left, int top, int right, int bottom) {
    int mixed = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const std::uint32_t corner = doubled.At(2 * x, 2 * y);
            mixed += doubled.At(2 * x + 1, 2 * y) != corner ||
                             doubled.At(2 * x, 2 * y + 1) != corner ||
                             doubled.At(2 * x + 1, 2 * y + 1) != corner
                         ? 1
                         : 0;
        }
    }
    return mixed;
}

// Whether the doubled frame holds the doubled picture pixel for pixel with its top-left corner
// at the client point (x, y).
bool HoldsPicture(const FramePixels& frame, const BMData& picture, int x, int y) {
    const int width = picture.Width() * 2;
    for (int row = 0; row < picture.Height() * 2; ++row) {
        for (int column = 0; column < width; ++column) {
            if (frame.At(2 * x + column, 2 * y + row) !=
                picture.Pixels()[static_cast<std::size_t>(row) * width + column]) {
                return false;
            }
        }
    }
    return true;
}

// On a doubled screen the frames are the same views drawn from the doubled pictures: the ring's
// picture pixel for pixel, the ripples, the reveal disc and the finished frame at the finer
// grain.
TEST_F(SetupPicturesTest, DoubledFramesAreTheSameViewsAtTheFinerGrain) {
    SetupPictures doubledPictures;
    doubledPictures.Load(2);
    // At scale 2 the picture still reports its client width of 311.
    ASSERT_EQ(doubledPictures.start.Scale(), 2);
    ASSERT_EQ(doubledPictures.start.Width(), 311);
    const SetupGeometry doubled = MakeSetupGeometry(622, 405, 311, 311, 2);
    FramePixels plainFrame(622, 405, 0);
    FramePixels doubledFrame(622, 405, 0, 2);

    for (int percent : {0, 37, 63, 100}) {
        RenderRingFrame(plainFrame, pictures_.start, pictures_.ring, geometry_, percent);
        RenderRingFrame(doubledFrame, doubledPictures.start, doubledPictures.ring, doubled,
                        percent);
        // The doubled frame must average to within one grey level of the plain frame at each
        // percentage.
        EXPECT_LT(BlockDifference(plainFrame, doubledFrame), 1.0) << percent;
    }
    RenderRingFrame(doubledFrame, doubledPictures.start, doubledPictures.ring, doubled, 0);
    // At 0 % and 100 % the square must be the doubled start or ring picture exactly, not a plain
    // picture enlarged.
    EXPECT_TRUE(HoldsPicture(doubledFrame, doubledPictures.start, 156, 22));
    RenderRingFrame(doubledFrame, doubledPictures.start, doubledPictures.ring, doubled, 100);
    EXPECT_TRUE(HoldsPicture(doubledFrame, doubledPictures.ring, 156, 22));

    RippleAnimation plainRipples(geometry_, pictures_.logo, pictures_.background);
    RippleAnimation doubledRipples(doubled, doubledPictures.logo, doubledPictures.background);
    // Both animations get the same 151 ticks at 400 permille, so their ripples and disc sizes
    // follow the same timeline.
    for (std::uint32_t tick = 1000; tick <= 4000; tick += 20) {
        plainRipples.Render(plainFrame, tick, 400);
        doubledRipples.Render(doubledFrame, tick, 400);
    }
    EXPECT_LT(BlockDifference(plainFrame, doubledFrame), 1.0);
    // At least 100 non-uniform blocks left of the picture show that ripple edges are drawn at the
    // finer grain, not copied from 2 × 2 enlarged pixels.
    EXPECT_GT(MixedBlocks(doubledFrame, 0, 0, 156, 405), 100) << "ripple edges left of the logo";

    SharedSetupState state;
    state.Update([](SetupWindowState& shown) { shown.animMode = AnimDone; });
    SetupAnimation animation(doubled, doubledPictures, state, nullptr);
    animation.RenderFrame(doubledFrame, 0);
    EXPECT_EQ(doubledFrame.At(0, 0), kViolet);
    EXPECT_TRUE(HoldsPicture(doubledFrame, doubledPictures.finished, 206, 22));
}

TEST(FrameExchangeTest, HandsFramesOverInOrderAndNeverOverwritesAnUnshownSlot) {
    // The exchange holds two slots of 4 × 1 frames. Take returns false without calling its
    // function when no frame is waiting.
    FrameExchange exchange(4, 1);
    std::atomic<bool> stop{false};
    EXPECT_FALSE(exchange.Take([](const FramePixels&) { FAIL() << "nothing to show yet"; }));
    FramePixels frame(4, 1, 1);
    // Put copies the frame's content at the time of the call, which is why refilling the same
    // frame with 2 gives a distinct second frame.
    ASSERT_TRUE(exchange.Put(frame, stop));
    frame.Fill(2);
    ASSERT_TRUE(exchange.Put(frame, stop));

    std::atomic<bool> thirdIn{false};
    std::thread producer([&] {
        FramePixels third(4, 1, 3);
        thirdIn = exchange.Put(third, stop);
    });
    // The sleep gives the producer time to reach the blocking Put. This check is timing-based: it
    // only shows that the Put had not returned after 50 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(thirdIn) << "both slots are full: the third frame waits";
    std::vector<std::uint32_t> shown;
    const auto show = [&](const FramePixels& slot) { shown.push_back(slot.At(0, 0)); };
    EXPECT_TRUE(exchange.Take(show));
    // The first Take freed a slot, so the producer's Put can now finish and the join returns.
    producer.join();
    EXPECT_TRUE(thirdIn);
    EXPECT_TRUE(exchange.Take(show));
    EXPECT_TRUE(exchange.Take(show));
    EXPECT_FALSE(exchange.Take(show));
    // Frames come out in the order they were put in.
    EXPECT_EQ(shown, (std::vector<std::uint32_t>{1, 2, 3}));
}

TEST(FrameExchangeTest, WaitingProducerGivesUpWhenStopped) {
    FrameExchange exchange(2, 2);
    std::atomic<bool> stop{false};
    FramePixels frame(2, 2, 7);
    // Two Puts fill both slots, so the third Put waits.
    exchange.Put(frame, stop);
    exchange.Put(frame, stop);
    std::atomic<int> result{-1};
    std::thread producer([&] { result = exchange.Put(frame, stop) ? 1 : 0; });
    // The stop flag may be set before or after the producer starts waiting; either way Put must
    // return false.
    stop = true;
    producer.join();
    EXPECT_EQ(result, 0);
}

}  // namespace
}  // namespace norvik
