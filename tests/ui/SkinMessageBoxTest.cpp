/*
 * Drives the skinned message box through a headless window system. Each test installs the system
 * and sets a shown hook that inspects the box and ends it with a click or key, then reads what the
 * blocking call returns. AskSkinMessageBox returns 1629 only for its first answer; every other way
 * out, and failed window creation, give 1630. ShowSkinMessageBox's single button gives 1628. Pixel
 * checks pin the 420 × 210 layout: a title band through row 35, a white body, a bottom band from
 * row 156, and 101 × 33 buttons from row 167, with left edges at 200 and 310 for a question and
 * 160 for a notice.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "UiTestSupport.h"
#include "ui/SkinBitmap.h"
#include "ui/SkinMessageBox.h"

namespace norvik {
namespace {

using testing::InkBounds;
using testing::InstallHeadlessWindows;
using testing::kBottomBand;
using testing::kTitleBand;
using testing::kWhite;

// Sets answer as the hook that runs once the box shows, then blocks in AskSkinMessageBox with the
// fixed quit question and Yes and No.
int Ask(HeadlessWindowSystem& system, const std::function<void(HeadlessWindowHost&)>& answer) {
    system.SetShownHook(answer);
    return AskSkinMessageBox(nullptr, L"Norvik", L"Do you really want to quit?", L"Yes", L"No");
}

TEST(SkinMessageBoxTest, TwoButtonBoxAnswersFirstOnlyForTheFirstButton) {
    struct Case {
        const char* name;
        std::function<void(HeadlessWindowHost&)> close;
        int result;
    };
    // (250, 183) is inside the first button at left 200, and (300, 199) is its bottom-right pixel.
    // (360, 183) is inside the second button at 310, and (410, 10) is the close button in the
    // title band. Enter gives 1630 because focus starts on the second answer.
    const Case cases[] = {
        {"first button", [](HeadlessWindowHost& w) { w.Click(250, 183); }, 1629},
        {"first button's corner", [](HeadlessWindowHost& w) { w.Click(300, 199); }, 1629},
        {"second button", [](HeadlessWindowHost& w) { w.Click(360, 183); }, 1630},
        {"close button", [](HeadlessWindowHost& w) { w.Click(410, 10); }, 1630},
        {"Escape", [](HeadlessWindowHost& w) { w.PressKey(HostKey::Escape); }, 1630},
        {"Enter", [](HeadlessWindowHost& w) { w.PressKey(HostKey::Enter); }, 1630},
        {"close request", [](HeadlessWindowHost& w) { w.RequestClose(); }, 1630},
    };
    for (const Case& c : cases) {
        // Installed again for each case, so one case's hook and window do not carry into the next.
        HeadlessWindowSystem& system = InstallHeadlessWindows();
        bool closedAtOnce = false;
        const int result = Ask(system, [&](HeadlessWindowHost& window) {
            c.close(window);
            // Read straight after the single input, so the case fails unless that input alone ends
            // the box.
            closedAtOnce = window.Ended();
        });
        EXPECT_TRUE(closedAtOnce) << c.name;
        EXPECT_EQ(result, c.result) << c.name;
    }
}

// Tab moves between the two answers from the second, the one that changes nothing; Enter and
// Space give the focused answer, Escape the second.
TEST(SkinMessageBoxTest, KeysMoveBetweenTheAnswersAndGiveTheFocusedOne) {
    struct Case {
        std::vector<HostKey> keys;
        int result;
    };
    // With two answers, one Tab or one BackTab reaches the first and a second Tab comes back to
    // the second; Escape gives the second whatever has the focus.
    const Case cases[] = {
        {{HostKey::Enter}, 1630},
        {{HostKey::Space}, 1630},
        {{HostKey::Tab, HostKey::Enter}, 1629},
        {{HostKey::Tab, HostKey::Space}, 1629},
        {{HostKey::BackTab, HostKey::Enter}, 1629},
        {{HostKey::Tab, HostKey::Tab, HostKey::Space}, 1630},
        {{HostKey::Tab, HostKey::Escape}, 1630},
    };
    for (const Case& c : cases) {
        HeadlessWindowSystem& system = InstallHeadlessWindows();
        bool closed = false;
        const int result = Ask(system, [&](HeadlessWindowHost& window) {
            for (HostKey key : c.keys) {
                // Each key must be reported as handled.
                EXPECT_TRUE(window.PressKey(key));
            }
            closed = window.Ended();
        });
        EXPECT_TRUE(closed) << c.keys.size();
        EXPECT_EQ(result, c.result) << c.keys.size();
    }
}

// A screen reader reads the question and finds its answers with the focus on the second; the
// ring shows once a key was used; pressing an answer through its action gives it.
TEST(SkinMessageBoxTest, ScreenReaderReadsTheQuestionAndPressesAnAnswer) {
    constexpr std::uint32_t kRing = 0x004A47B5;
    HeadlessWindowSystem& system = InstallHeadlessWindows();
    const int result = Ask(system, [&](HeadlessWindowHost& window) {
        const std::vector<AccessibleItem> items = window.AccessibleItems();
        std::vector<std::wstring> names;
        for (const AccessibleItem& item : items) {
            names.push_back(item.name);
        }
        EXPECT_EQ(names, (std::vector<std::wstring>{
                             L"Close", L"Norvik", L"Do you really want to quit?", L"Yes", L"No"}));
        // The order is the close button, the title, the question, then the answers: index 3 is Yes
        // and index 4 is No.
        ASSERT_EQ(items.size(), 5u);
        EXPECT_EQ(items[2].role, AccessibleRole::Label);
        EXPECT_EQ(items[3].role, AccessibleRole::PushButton);
        EXPECT_TRUE(items[3].focusable && !items[3].focused);
        EXPECT_TRUE(items[4].focusable && items[4].focused);
        EXPECT_FALSE(items[0].focusable) << "the close button is for the mouse";
        // (306, 180) is four pixels left of the second button, where its focus ring would be
        // drawn.
        EXPECT_NE(window.PixelAt(310 - 4, 180), kRing) << "no ring before a key";

        window.PressKey(HostKey::Tab);
        // After Tab the ring sits four pixels outside the first button, at column 196 on its left
        // and row 163 above it, and the second button has none.
        EXPECT_EQ(window.PixelAt(200 - 4, 180), kRing);
        EXPECT_EQ(window.PixelAt(250, 167 - 4), kRing);
        EXPECT_NE(window.PixelAt(310 - 4, 180), kRing);
        EXPECT_TRUE(window.AccessibleItems()[3].focused);
        // The answer value 1629 is used as the item to press, and the box then returns that
        // answer.
        EXPECT_TRUE(window.PressAccessible(1629));
    });
    EXPECT_EQ(result, 1629);
}

TEST(SkinMessageBoxTest, PressThatLeavesTheButtonBeforeReleaseDoesNotClose) {
    HeadlessWindowSystem& system = InstallHeadlessWindows();
    const int result = Ask(system, [](HeadlessWindowHost& window) {
        // Pressing on the first button, dragging off with the button held and releasing at (150,
        // 183) gives no answer; the box waits until Escape gives 1630.
        window.LeftButtonDown(250, 183);
        window.MouseMove(150, 183, true);
        window.LeftButtonUp(150, 183);
        EXPECT_FALSE(window.Ended());
        window.PressKey(HostKey::Escape);
    });
    EXPECT_EQ(result, 1630);
}

TEST(SkinMessageBoxTest, OneButtonBoxShowsItsButtonCentredAndAlwaysAnswersNoAnswer) {
    HeadlessWindowSystem& system = InstallHeadlessWindows();
    const BitmapHandle normal = LoadSkinBitmap(176);
    ASSERT_NE(normal, nullptr);
    bool closed = false;
    system.SetShownHook([&](HeadlessWindowHost& window) {
        // Picture pixel (2, 3) lands at (162, 170) and (98, 29) at (258, 196), so the lone button
        // starts at (160, 167), centred in the 420-wide box; where the two-button layout puts its
        // buttons is plain bottom band.
        EXPECT_EQ(window.PixelAt(162, 170), normal->Pixel(2, 3));
        EXPECT_EQ(window.PixelAt(258, 196), normal->Pixel(98, 29));
        EXPECT_EQ(window.PixelAt(300, 170), kBottomBand);
        EXPECT_EQ(window.PixelAt(405, 196), kBottomBand);
        window.Click(360, 183);  // where a second button would be
        EXPECT_FALSE(window.Ended());
        // (170, 183) is inside the lone button.
        window.Click(170, 183);
        closed = window.Ended();
    });
    EXPECT_EQ(ShowSkinMessageBox(nullptr, L"Quillix", L"Not enough free space.", L"OK"), 1628);
    EXPECT_TRUE(closed);
}

TEST(SkinMessageBoxTest, PaintsTheBandsAndShowsHoverAndPressedPictures) {
    HeadlessWindowSystem& system = InstallHeadlessWindows();
    const BitmapHandle normal = LoadSkinBitmap(176);
    const BitmapHandle hover = LoadSkinBitmap(174);
    const BitmapHandle pressed = LoadSkinBitmap(177);
    ASSERT_TRUE(normal != nullptr && hover != nullptr && pressed != nullptr);
    // The three pictures must differ at (3, 3), or the checks below could not tell the states
    // apart.
    ASSERT_NE(normal->Pixel(3, 3), hover->Pixel(3, 3));
    ASSERT_NE(hover->Pixel(3, 3), pressed->Pixel(3, 3));
    Ask(system, [&](HeadlessWindowHost& window) {
        EXPECT_EQ(window.Title(), L"Norvik");
        EXPECT_EQ(window.ClientWidth(), 420);
        EXPECT_EQ(window.ClientHeight(), 210);
        // The title band covers rows 0 to 35, white starts at row 36, and the bottom band runs
        // from row 156 to the frame.
        EXPECT_EQ(window.PixelAt(330, 2), kTitleBand);
        EXPECT_EQ(window.PixelAt(0, 35), kTitleBand);
        EXPECT_EQ(window.PixelAt(1, 36), kWhite);
        EXPECT_EQ(window.PixelAt(5, 156), kBottomBand);
        EXPECT_EQ(window.PixelAt(418, 208), kBottomBand);
        // A one-pixel indigo frame on every side.
        for (const auto& [x, y] : {std::pair{0, 100}, {419, 100}, {200, 209}, {0, 209}}) {
            EXPECT_EQ(window.PixelAt(x, y), kTitleBand) << x << "," << y;
        }
        EXPECT_EQ(window.PixelAt(5, 155), kWhite);
        // Picture 175 is drawn with its origin at (32, 90), and picture 179 at (401, 0).
        EXPECT_EQ(window.PixelAt(40, 100), LoadSkinBitmap(175)->Pixel(8, 10));
        EXPECT_EQ(window.PixelAt(405, 5), LoadSkinBitmap(179)->Pixel(4, 5));
        // (203, 170) and (313, 170) are pixel (3, 3) of the first and second buttons.
        EXPECT_EQ(window.PixelAt(203, 170), normal->Pixel(3, 3));
        EXPECT_EQ(window.PixelAt(313, 170), normal->Pixel(3, 3));

        // Hover changes only the button under the pointer.
        window.MouseMove(250, 183);
        EXPECT_EQ(window.PixelAt(203, 170), hover->Pixel(3, 3));
        EXPECT_EQ(window.PixelAt(313, 170), normal->Pixel(3, 3));
        window.LeftButtonDown(250, 183);
        EXPECT_EQ(window.PixelAt(203, 170), pressed->Pixel(3, 3));
        // Leaving with the mouse button held turns the pressed look back to normal, not to hover.
        window.MouseMove(100, 100, true);
        EXPECT_EQ(window.PixelAt(203, 170), normal->Pixel(3, 3));
        window.LeftButtonUp(100, 100);
        window.PressKey(HostKey::Escape);
    });
}

// The default button is the safe answer: the second of a question, the only one of a notice. It
// alone is ringed in amber, two pixels wide, just outside its picture.
TEST(SkinMessageBoxTest, DefaultButtonIsRingedInAmber) {
    constexpr std::uint32_t kAmber = 0x00F18F04;
    struct Case {
        const char* name;
        bool question;
        int markedLeft;
        int unmarkedLeft;
    };
    // For a question the second button, at 310, is ringed and the first, at 200, is not; for a
    // notice the lone button at 160 is ringed, and 310 holds no button.
    for (const Case& c : {Case{"question", true, 310, 200}, Case{"notice", false, 160, 310}}) {
        HeadlessWindowSystem& system = InstallHeadlessWindows();
        std::unique_ptr<PixelSurface> picture;
        const auto keep = [&](HeadlessWindowHost& window) {
            picture = window.CopyPicture();
            window.PressKey(HostKey::Escape);
        };
        if (c.question) {
            Ask(system, keep);
        } else {
            system.SetShownHook(keep);
            ShowSkinMessageBox(nullptr, L"Quillix", L"Not enough free space.", L"OK");
        }
        ASSERT_TRUE(picture) << c.name;
        // Columns left − 1 and left − 2 beside the button, rows 165 and 166 above its top at 167,
        // and (left + 101, 200), just past its right column and bottom row, are all ring; left − 3
        // is band again, so the ring is two pixels wide.
        for (const auto& [x, y] : {std::pair{c.markedLeft - 1, 183},
                                   {c.markedLeft - 2, 165},
                                   {c.markedLeft + 101, 200},
                                   {c.markedLeft + 50, 166}}) {
            EXPECT_EQ(picture->Pixel(x, y), kAmber) << c.name << " " << x << "," << y;
        }
        EXPECT_EQ(picture->Pixel(c.markedLeft - 3, 183), kBottomBand) << c.name;
        EXPECT_EQ(picture->Pixel(c.unmarkedLeft - 1, 183), kBottomBand) << c.name;
        EXPECT_EQ(picture->Pixel(c.unmarkedLeft + 50, 166), kBottomBand) << c.name;
    }
}

TEST(SkinMessageBoxTest, LongMessageWrapsInsideItsArea) {
    HeadlessWindowSystem& system = InstallHeadlessWindows();
    std::wstring message;
    for (int i = 0; i < 12; ++i) {
        // Twelve copies of the sentence, and below 200 CJK characters with no space to break at,
        // must both wrap inside the message area.
        message += L"Norvik Zentaro Downloader could not be installed on this computer. ";
    }
    for (const std::wstring& text : {message, std::wstring(200, L'长')}) {
        std::unique_ptr<PixelSurface> picture;
        system.SetShownHook([&](HeadlessWindowHost& window) {
            picture = window.CopyPicture();
            window.PressKey(HostKey::Escape);
        });
        ShowSkinMessageBox(nullptr, L"Quillix", text, L"OK");
        ASSERT_TRUE(picture);
        // Around the message's area (72, 36, 388, 156) lie white (up to the icon and the right
        // edge) and, below it, the bottom band down to the buttons: no text may reach them.
        PixelSurface around(338, 120);
        // The copy spans columns 62 to 400 and rows 36 to 156, ten pixels left and twelve right of
        // the message area, so ink that spills sideways is caught.
        CopyPixelRect(picture->View(), 62, 36, around.View(), 0, 0, 338, 120);
        around.MarkDirty();
        const PixelRect ink = InkBounds(around, kWhite);
        ASSERT_FALSE(ink.IsEmpty());
        // InkBounds works in the copy's coordinates, so 62 is added back.
        EXPECT_GE(ink.left + 62, 72);
        EXPECT_LE(ink.right + 62, 388);
        for (int y = 156; y < 165; ++y) {
            // Rows 156 to 164, above the buttons at 167, stay pure bottom band across all 338
            // columns.
            EXPECT_EQ(testing::CountInRow(*picture, y, 62, 400, kBottomBand), 338) << y;
        }
        EXPECT_GT(ink.Height(), 60) << "wrapped over several lines";
    }
}

TEST(SkinMessageBoxTest, ShortMessageIsCentredInItsArea) {
    HeadlessWindowSystem& system = InstallHeadlessWindows();
    std::unique_ptr<PixelSurface> picture;
    system.SetShownHook([&](HeadlessWindowHost& window) {
        picture = window.CopyPicture();
        window.PressKey(HostKey::Escape);
    });
    ShowSkinMessageBox(nullptr, L"Quillix", L"Windows 7 or later is needed.", L"OK");
    PixelSurface area(316, 120);
    CopyPixelRect(picture->View(), 72, 36, area.View(), 0, 0, 316, 120);
    area.MarkDirty();
    const PixelRect ink = InkBounds(area, kWhite);
    ASSERT_FALSE(ink.IsEmpty());
    // The text is centred vertically, with top and bottom gaps equal within 8 pixels, but it
    // starts at the area's left edge.
    EXPECT_NEAR(ink.top, 120 - ink.bottom, 8);
    EXPECT_LE(ink.left, 2);
}

TEST(SkinMessageBoxTest, AtHighDpiTheWindowGrowsButTheDrawingDoesNot) {
    // 144 dpi is 1.5 times 96, so the client grows from 420 × 210 to 630 × 315, while the drawing
    // keeps its unscaled size and coordinates.
    HeadlessWindowSystem& system = InstallHeadlessWindows(144);
    Ask(system, [](HeadlessWindowHost& window) {
        EXPECT_EQ(window.ClientWidth(), 630);
        EXPECT_EQ(window.ClientHeight(), 315);
        EXPECT_EQ(window.PixelAt(330, 2), kTitleBand);
        EXPECT_EQ(window.PixelAt(500, 2), kWhite);  // beyond the 420 pixels copied
        // Clicks the first button at its unscaled position to end the box.
        window.Click(250, 183);
    });
}

TEST(SkinMessageBoxTest, NoWindowStillGivesTheDefaultAnswers) {
    HeadlessWindowSystem& system = InstallHeadlessWindows();
    // With no window to show, each call returns the answer that Escape or the close button would
    // give.
    system.SetWindowCreationFails(true);
    EXPECT_EQ(AskSkinMessageBox(nullptr, L"Norvik", L"Quit?", L"Yes", L"No"), 1630);
    EXPECT_EQ(ShowSkinMessageBox(nullptr, L"Quillix", L"No space.", L"OK"), 1628);
}

}  // namespace
}  // namespace norvik
