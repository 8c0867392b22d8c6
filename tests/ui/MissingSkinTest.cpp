#include <gtest/gtest.h>

#include "UiTestSupport.h"
#include "ui/SkinBitmap.h"
#include "ui/SkinMessageBox.h"

namespace norvik {
namespace {

using testing::kBottomBand;
using testing::kTitleBand;
using testing::kWhite;

// This program carries no pictures at all: the box must still open, draw and close.
TEST(MissingSkinTest, MessageBoxWithoutPicturesDrawsItsTextsAndWorks) {
    ASSERT_EQ(LoadSkinBitmap(176), nullptr);
    HeadlessWindowSystem& system = testing::InstallHeadlessWindows();
    system.SetShownHook([](HeadlessWindowHost& window) {
        EXPECT_EQ(window.PixelAt(330, 2), kTitleBand);
        EXPECT_EQ(window.PixelAt(40, 100), kWhite);     // no icon
        EXPECT_EQ(window.PixelAt(410, 3), kTitleBand);  // no close picture
        // The white button texts stand on white: the button area shows nothing else.
        EXPECT_EQ(window.PixelAt(203, 170), kBottomBand);
        window.MouseMove(250, 183);
        window.Click(250, 183);
    });
    EXPECT_EQ(AskSkinMessageBox(nullptr, L"Norvik", L"Quit?", L"Yes", L"No"), 1629);
}

}  // namespace
}  // namespace norvik
