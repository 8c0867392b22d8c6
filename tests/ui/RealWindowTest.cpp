/*
 * Drives the real message box end to end. It starts a private X display of 1280 × 1024, runs the
 * probe program as a child with the display and the language's locale in its environment, and
 * finds the child's window. It screenshots that window until it has painted, checks its size,
 * centring, bands, frame, message area and both buttons against skin pictures 176 and 174, and
 * saves the shot as a PNG. It then moves the real pointer with xdotool, waits for the hover
 * picture and clicks, and compares the child's printed result with the language's expected one.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/window/PixelSurface.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/Waiting.h"
#include "ui/SkinBitmap.h"

namespace norvik {
namespace {

// Exact pixel values the screenshots are compared against.
constexpr std::uint32_t kTitleBand = 0x004A47B5;
constexpr std::uint32_t kBottomBand = 0x00F7FBFD;
constexpr std::uint32_t kWhite = 0x00FFFFFF;
constexpr std::uint32_t kAmber = 0x00F18F04;
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;

using testing::ChildProcess;
using testing::PrivateDisplay;
using testing::WindowPlace;

// Takes screenshots until the window shows its title band (its first paint has arrived).
std::unique_ptr<PixelSurface> ScreenshotOnceDrawn(const PrivateDisplay& display,
                                                  const WindowPlace& place,
                                                  std::uint32_t expectedAt2002) {
    std::unique_ptr<PixelSurface> screen;
    // Polls every 100 ms for up to 10 s. Both the title band and the button pixel at (203, 170)
    // must be present, so a half-painted window does not count. On timeout the last screenshot is
    // returned as it is.
    testing::WaitUntil(
        [&] {
            screen = display.Screenshot();
            return screen && screen->Pixel(place.x + 330, place.y + 2) == kTitleBand &&
                   screen->Pixel(place.x + 203, place.y + 170) == expectedAt2002;
        },
        std::chrono::seconds(10), std::chrono::milliseconds(100));
    return screen;
}

// How many pixels of the window's area (left, top) … (right, bottom) differ from the picture,
// laid at (left, top), or from one colour when no picture is given.
int CountDiffering(const PixelSurface& screen, const WindowPlace& place, int left, int top,
                   int right, int bottom, const PixelSurface* picture, std::uint32_t colour) {
    int count = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            // A picture is read relative to (left, top). With no picture every pixel is compared
            // with colour.
            const std::uint32_t expected =
                picture != nullptr ? picture->Pixel(x - left, y - top) : colour;
            count += screen.Pixel(place.x + x, place.y + y) != expected ? 1 : 0;
        }
    }
    return count;
}

// answerFirst picks which of the two buttons the test clicks; result is the text the probe must
// print after result=.
struct Language {
    const char* name;
    const char* locale;
    bool answerFirst;
    const char* result;
};

// Keeps the test names CTest records the same from one discovery to the next.
void PrintTo(const Language& language, std::ostream* out) {
    *out << language.name;
}

class RealWindowTest : public ::testing::TestWithParam<Language> {};

TEST_P(RealWindowTest, TwoButtonMessageBoxLooksRightAndAnswersAClick) {
    const Language& language = GetParam();
    PrivateDisplay display(kScreenWidth, kScreenHeight);
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";

    testing::TemporaryFolder home;
    // NORVIK_MESSAGE_BOX_PROBE is the probe program's path. The environment points it at the
    // private display and the X11 backend, and gives it a fresh home and the language's locale.
    ChildProcess box({NORVIK_MESSAGE_BOX_PROBE}, {{"DISPLAY", display.Name()},
                                                  {"GDK_BACKEND", "x11"},
                                                  {"NO_AT_BRIDGE", "1"},
                                                  {"HOME", home.Path()},
                                                  {"LC_ALL", language.locale},
                                                  {"LANG", language.locale}});
    ASSERT_TRUE(box.Started());
    const std::optional<WindowPlace> place = display.FindWindowOf(box.Pid());
    ASSERT_TRUE(place.has_value()) << "the message box did not appear";
    EXPECT_EQ(place->width, 420);
    EXPECT_EQ(place->height, 210);
    // Centred on the screen: (1280 − 420) / 2 = 430 and (1024 − 210) / 2 = 407.
    EXPECT_EQ(place->x, (kScreenWidth - 420) / 2);
    EXPECT_EQ(place->y, (kScreenHeight - 210) / 2);

    const BitmapHandle normal = LoadSkinBitmap(176);
    const BitmapHandle hover = LoadSkinBitmap(174);
    ASSERT_TRUE(normal != nullptr && hover != nullptr);
    std::unique_ptr<PixelSurface> screen =
        ScreenshotOnceDrawn(display, *place, normal->Pixel(3, 3));
    ASSERT_TRUE(screen);
    testing::MakeFolders(NORVIK_UI_ARTIFACT_DIR);
    // The screenshot is saved per language under the artifact folder for inspection.
    EXPECT_TRUE(screen->WritePng(std::string(NORVIK_UI_ARTIFACT_DIR) + "/message_box_" +
                                 language.name + ".png"));

    const auto at = [&](int x, int y) { return screen->Pixel(place->x + x, place->y + y); };
    EXPECT_EQ(at(330, 2), kTitleBand);
    EXPECT_EQ(at(0, 35), kTitleBand);
    EXPECT_EQ(at(419, 35), kTitleBand);
    // Below the band, column 0 keeps the indigo as a one-pixel frame while column 1 is already the
    // white body.
    EXPECT_EQ(at(0, 36), kTitleBand) << "the one-pixel frame, in the band's indigo";
    EXPECT_EQ(at(1, 36), kWhite);
    EXPECT_EQ(at(5, 156), kBottomBand);
    EXPECT_GT(CountDiffering(*screen, *place, 10, 5, 320, 30, nullptr, kTitleBand), 40)
        << "the title is drawn";
    EXPECT_GT(CountDiffering(*screen, *place, 72, 36, 388, 156, nullptr, kWhite), 100)
        << "the message is drawn";
    // The message area ends at x 388; the white strip from there to the frame must be untouched.
    EXPECT_EQ(CountDiffering(*screen, *place, 388, 36, 419, 156, nullptr, kWhite), 0)
        << "nothing right of the message";
    // Both buttons at their places, 100 × 32 each, with their texts on them.
    for (int left : {200, 310}) {
        EXPECT_EQ(at(left, 167), normal->Pixel(0, 0)) << left;
        EXPECT_EQ(at(left + 99, 198), normal->Pixel(99, 31)) << left;
        EXPECT_EQ(at(left + 3, 170), normal->Pixel(3, 3)) << left;
        // The second button, the default (safe) answer, is ringed in amber.
        EXPECT_EQ(at(left + 100, 170), left == 310 ? kAmber : kBottomBand) << left;
        // Colour 0 is ignored because a picture is given: counts how many button pixels differ
        // from the bare picture, meaning text.
        EXPECT_GT(CountDiffering(*screen, *place, left, 167, left + 100, 199, normal, 0), 20)
            << "the button's text is drawn";
    }
    // Left of the first button there is only band colour.
    EXPECT_EQ(at(199, 170), kBottomBand);

    // The button centres: 200 + 50 = 250 or 310 + 50 = 360 across, and 167 + 16 = 183 down.
    const int buttonX = place->x + (language.answerFirst ? 250 : 360);
    const int buttonY = place->y + 183;
    display.RunTool({"/usr/bin/xdotool", "mousemove", "--sync", std::to_string(buttonX),
                     std::to_string(buttonY)});
    const int hoverLeft = language.answerFirst ? 200 : 310;
    const auto hoverShown = [&] {
        std::unique_ptr<PixelSurface> hovered = display.Screenshot();
        return hovered &&
               hovered->Pixel(place->x + hoverLeft + 3, place->y + 170) == hover->Pixel(3, 3);
    };
    // The hover picture's (3, 3) must appear on the button the pointer is on, within 5 seconds.
    EXPECT_TRUE(
        testing::WaitUntil(hoverShown, std::chrono::seconds(5), std::chrono::milliseconds(100)))
        << "the hover picture follows the mouse";

    // The pointer already rests on the button.
    display.RunTool({"/usr/bin/xdotool", "click", "1"});
    // The output is read before waiting for the exit. The probe must exit with 0 and print
    // result=1629 after the first button or result=1630 after the second.
    const std::string output = box.ReadOutput(std::chrono::seconds(10));
    EXPECT_EQ(box.Wait(std::chrono::seconds(10)), std::optional<int>(0));
    EXPECT_EQ(output, std::string("result=") + language.result + "\n");
}

// The name generator gives each instance its language's name, english or chinese, as the test name
// suffix.
INSTANTIATE_TEST_SUITE_P(Languages, RealWindowTest,
                         ::testing::Values(Language{"english", "en_US.UTF-8", true, "1629"},
                                           Language{"chinese", "zh_CN.UTF-8", false, "1630"}),
                         [](const ::testing::TestParamInfo<Language>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace norvik
