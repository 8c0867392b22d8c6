// The drop shadow: its picture, and the layered window that follows the setup window only while
// the screen composites.
#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "ui/CWndShadow.h"
#include "ui/DialogRunner.h"
#include "ui/ShadowPicture.h"

namespace norvik {
namespace {

using testing::InstallHeadlessWindows;
using testing::TestDialog;

// Reads the alpha byte, the top 8 bits, of the pixel at column x, row y; rows are laid out one
// after another, width pixels each, so (29, 232) in a 682-wide picture is index 232 × 682 + 29.
int AlphaAt(const AlphaPicture& picture, int x, int y) {
    return static_cast<int>(picture.pixels[static_cast<std::size_t>(y) * picture.width + x] >> 24);
}

// A 622 × 405 window gets a picture 60 pixels larger each way, a 30-pixel margin per side, and
// alpha falls by one per pixel going out: 29 beside the edge, 15 at column 15, 0 at column 0.
TEST(ShadowPictureTest, SetupWindowShadowReachesThirtyPixelsOutAndFades) {
    const AlphaPicture picture = RenderShadow(ShadowLooks{}, 622, 405);
    ASSERT_EQ(picture.width, 682);
    ASSERT_EQ(picture.height, 465);
    // The window's vertical middle: the 30-pixel margin plus half of 405, rounded down.
    const int middle = 30 + 202;
    EXPECT_EQ(AlphaAt(picture, 29, middle), 29) << "next to the left edge";
    EXPECT_EQ(AlphaAt(picture, 0, middle), 0) << "thirty columns out";
    EXPECT_EQ(AlphaAt(picture, 15, middle), 15);
    // Column 652 = 30 + 622 is the first right of the window; row 29 is just above it and row 435
    // = 30 + 405 just below, both at the middle column 341.
    EXPECT_EQ(AlphaAt(picture, 652, middle), 29) << "next to the right edge";
    EXPECT_EQ(AlphaAt(picture, 341, 29), 29) << "above the top edge";
    EXPECT_EQ(AlphaAt(picture, 341, 435), 29) << "below the bottom edge";
    // Transparent under the window, whose edge rows and columns are covered by it.
    for (const auto& [x, y] : {std::pair{30, 30}, {341, 232}, {651, 434}, {30, 434}}) {
        EXPECT_EQ(picture.pixels[static_cast<std::size_t>(y) * 682 + x], 0u) << x << "," << y;
    }
    // Premultiplied RGB(50, 50, 50): each channel is 50 × alpha / 255.
    EXPECT_EQ(picture.pixels[static_cast<std::size_t>(middle) * 682 + 29],
              (29u << 24) | (5u << 16) | (5u << 8) | 5u);
}

TEST(ShadowPictureTest, CornersAreRoundAndAWideCoreStaysSolid) {
    const AlphaPicture picture = RenderShadow(ShadowLooks{}, 100, 60);
    // Diagonally out from the corner (30, 30) the distance grows by √2 per step.
    EXPECT_EQ(AlphaAt(picture, 29, 29), 28);
    EXPECT_EQ(AlphaAt(picture, 20, 20), 16);
    EXPECT_EQ(AlphaAt(picture, 9, 9), 1);
    EXPECT_EQ(AlphaAt(picture, 8, 8), 0);

    ShadowLooks wide;
    wide.sharpness = 10;  // a 20-pixel core of full darkness, then a 10-pixel soft edge
    const AlphaPicture solid = RenderShadow(wide, 100, 60);
    // Row 60 crosses the window's side of the 160 × 120 picture; 19 pixels out, at column 11, is
    // still inside the core, so alpha is the full 30.
    EXPECT_EQ(AlphaAt(solid, 30 - 19, 60), 30);
    // 25 pixels out, at column 5, is 5 pixels into the soft edge; (1 − 5/11) × 30 truncates to 16.
    EXPECT_EQ(AlphaAt(solid, 30 - 25, 60), static_cast<int>((1.0 - 5.0 / 11.0) * 30));
}

class ShadowFollowTest : public ::testing::Test {
  protected:
    // Every message for a non-null window goes to the shadow, attached first, before DialogProc
    // sees it; the shown hook runs drive and then presses Escape, and DialogBoxModal returns once
    // the dialog ends.
    void Run(bool composited, const std::function<void(HeadlessWindowHost&)>& drive) {
        HeadlessWindowSystem& system = InstallHeadlessWindows();
        // Kept so the tests can read the layered windows both inside drive and after Run returns.
        system_ = &system;
        system.SetComposited(composited);
        RegisterShadowClass();
        TestDialog dialog(622, 405, 3);
        CWndShadow shadow;
        dialog.SetWindowProcedure(
            [&](IWindowHost* window, unsigned message, WPARAM wParam, LPARAM lParam) {
                if (window != nullptr) {
                    shadow.AttachShadow(window);
                    shadow.ParentMessage(window, message, wParam, lParam);
                }
                return dialog.DialogProc(window, message, wParam, lParam);
            });
        system.SetShownHook([&](HeadlessWindowHost& window) {
            drive(window);
            window.PressKey(HostKey::Escape);
        });
        DialogBoxModal(dialog, nullptr, kSetupDialogTemplate);
    }

    // The shadow is taken to be the first layered window created, and null while there is none.
    const LayeredWindowRecord* Shadow() const {
        return system_->LayeredWindows().empty() ? nullptr
                                                 : system_->LayeredWindows().front().get();
    }

    HeadlessWindowSystem* system_ = nullptr;
};

TEST_F(ShadowFollowTest, ShadowSurroundsTheWindowAndFollowsItsMovesAndSizes) {
    Run(true, [&](HeadlessWindowHost& window) {
        const LayeredWindowRecord* shadow = Shadow();
        ASSERT_NE(shadow, nullptr);
        EXPECT_EQ(shadow->className, L"TarskShadowWnd");
        EXPECT_TRUE(shadow->shown);
        const PixelRect rect = window.GetWindowRect();
        EXPECT_EQ(rect.Width(), 622);
        EXPECT_EQ(shadow->picture.width, 682);
        EXPECT_EQ(shadow->picture.height, 465);
        EXPECT_EQ(shadow->x, rect.left - 30);
        EXPECT_EQ(shadow->y, rect.top - 30);

        // Moving the window to (100, 50) puts the shadow 30 up and 30 left of it, at (70, 20).
        window.MoveWindow(100, 50, 622, 405);
        EXPECT_EQ(shadow->x, 70);
        EXPECT_EQ(shadow->y, 20);

        // Growing is drawn at the next paint, shrinking at once.
        window.MoveWindow(100, 50, 622, 580);
        EXPECT_EQ(shadow->picture.height, 465);
        window.RequestPaint();
        // A 580-high window gives a 580 + 60 = 640-high picture once painted.
        EXPECT_EQ(shadow->picture.height, 640);
        window.MoveWindow(100, 50, 622, 405);
        EXPECT_EQ(shadow->picture.height, 465);

        window.Show(ShowMode::Minimize);
        EXPECT_FALSE(shadow->shown);
        window.Show(ShowMode::Restore);
        EXPECT_TRUE(shadow->shown);
        window.Show(ShowMode::Hide);
        EXPECT_FALSE(shadow->shown);
        window.Show(ShowMode::Show);
        EXPECT_TRUE(shadow->shown);
    });
    // The record is still listed after the dialog ends, now marked destroyed.
    ASSERT_NE(Shadow(), nullptr);
    EXPECT_TRUE(Shadow()->destroyed) << "the shadow goes with its window";
}

TEST_F(ShadowFollowTest, WithoutCompositingThereIsNoShadowWindowUntilCompositingStarts) {
    Run(false, [&](HeadlessWindowHost& window) {
        window.MoveWindow(10, 10, 622, 405);
        window.Show(ShowMode::Minimize);
        window.Show(ShowMode::Restore);
        // None of these moves or show changes has made a shadow window while the screen does not
        // composite.
        EXPECT_EQ(Shadow(), nullptr);

        system_->SetComposited(true);
        ASSERT_NE(Shadow(), nullptr);
        EXPECT_TRUE(Shadow()->shown);
        // Made when compositing starts, at the window's left of 10 minus the 30-pixel margin.
        EXPECT_EQ(Shadow()->x, -20);

        system_->SetComposited(false);
        // Stopping compositing hides the shadow but keeps its window, so Shadow() is still
        // non-null.
        EXPECT_FALSE(Shadow()->shown);
    });
}

}  // namespace
}  // namespace norvik
