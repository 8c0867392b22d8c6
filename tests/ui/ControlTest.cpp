/*
 * Tests the drawn controls: buttons, check boxes, links, labels and the progress bar, mostly
 * hosted by a TestDialog that has no window. Mouse messages are sent to the dialog and reach the
 * controls registered in its mouse list, and tests then read the button state and the commands
 * recorded. Drawing goes through a DrawContext into white pixel surfaces that are checked pixel by
 * pixel, by counts along a row, or by the bounds of the ink. The descriptions given to screen
 * readers, hit-test edges, rectangle deflation and the bar's share arithmetic are checked from
 * their returned values.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "platform/window/DrawContext.h"
#include "platform/window/TextFont.h"
#include "ui/ButtonColorCtrlEx.h"
#include "ui/ButtonCtrlEx.h"
#include "ui/CheckButtonCtrl.h"
#include "ui/CheckButtonCtrlEx.h"
#include "ui/DialogRunner.h"
#include "ui/HyLinkCtrlEx.h"
#include "ui/ProcessCtrl.h"
#include "ui/StaticCtrl.h"

namespace norvik {
namespace {

using testing::CountInRow;
using testing::FilledPicture;
using testing::InkBounds;
using testing::kWhite;
using testing::TestDialog;

// This id is the command the dialog should record when the button is clicked.
constexpr int kButtonId = 1614;

// One button (20, 30, 120, 60) hosted by a dialog without a window, routed as a host routes.
class HostedButtonTest : public ::testing::Test {
  protected:
    // Close mask 3; registering the button in the mouse list is what lets the dialog's SendMessage
    // reach it.
    HostedButtonTest() : dialog_(300, 200, 3), button_(&dialog_, 20, 30, 120, 60) {
        button_.SetId(kButtonId);
        dialog_.Controls().AddToMouseList(&button_);
    }
    // Passing MK_LBUTTON only when the button is held lets the control tell a drag from a hover.
    void Move(int x, int y, bool held) {
        dialog_.SendMessage(WM_MOUSEMOVE, held ? MK_LBUTTON : 0, MakePointParam(x, y));
    }
    // The result of SendMessage is returned so tests can expect 0 from a disabled or hidden
    // button.
    int Press(int x, int y) {
        return dialog_.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MakePointParam(x, y));
    }
    int Release(int x, int y) { return dialog_.SendMessage(WM_LBUTTONUP, 0, MakePointParam(x, y)); }

    TestDialog dialog_;
    ButtonCtrlEx button_;
};

TEST_F(HostedButtonTest, ClickIsAPressAndAReleaseOnTheSameButton) {
    struct Case {
        const char* name;
        int pressX;
        std::vector<int> heldMovesX;
        int releaseX;
        int commands;
    };
    // A click needs the press and the release both on the button, or a held drag onto it; leaving
    // and coming back keeps the click alive. A press outside followed by a release on the button,
    // with no held move between them, is no click. The corner case relies on the right and bottom
    // edges counting as inside.
    const Case cases[] = {
        {"press and release on it", 50, {60}, 70, 1},
        {"release outside", 50, {200}, 200, 0},
        {"press outside, release on it", 200, {}, 50, 0},
        {"leave and come back before releasing", 50, {200, 60}, 60, 1},
        {"dragged onto it with the button held", 200, {50}, 50, 1},
        {"press on the right edge, release on the corner", 120, {}, 120, 1},
    };
    for (const Case& c : cases) {
        // Each case builds its own dialog and button, so states and commands never leak between
        // cases; the fixture members go unused here.
        TestDialog dialog(300, 200, 3);
        ButtonCtrlEx button(&dialog, 20, 30, 120, 60);
        button.SetId(kButtonId);
        dialog.Controls().AddToMouseList(&button);
        dialog.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MakePointParam(c.pressX, 45));
        for (int x : c.heldMovesX) {
            dialog.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MakePointParam(x, 45));
        }
        dialog.SendMessage(WM_LBUTTONUP, 0,
                           MakePointParam(c.releaseX, c.releaseX == 120 ? 60 : 45));
        EXPECT_EQ(dialog.Commands().size(), static_cast<std::size_t>(c.commands)) << c.name;
        if (c.commands == 1) {
            EXPECT_EQ(dialog.Commands()[0], kButtonId) << c.name;
        }
        // Whatever happened, no button may be left pressed.
        EXPECT_FALSE(button.IsPressed()) << c.name;
    }
}

TEST_F(HostedButtonTest, StateFollowsTheMouse) {
    struct Step {
        const char* name;
        char action;  // m move, d press, u release
        int x;
        bool held;
        int state;
    };
    // With the mouse held, leaving the button drops it to normal and coming back presses it again.
    // A release on the button gives hover plus exactly one command, and moving away returns it to
    // normal.
    const Step steps[] = {
        {"hover", 'm', 50, false, kStateHover},     {"press", 'd', 50, true, kStatePressed},
        {"drag off", 'm', 150, true, kStateNormal}, {"drag back", 'm', 60, true, kStatePressed},
        {"release", 'u', 60, false, kStateHover},   {"leave", 'm', 150, false, kStateNormal},
    };
    for (const Step& step : steps) {
        if (step.action == 'm') {
            Move(step.x, 45, step.held);
        } else if (step.action == 'd') {
            Press(step.x, 45);
        } else {
            Release(step.x, 45);
        }
        EXPECT_EQ(button_.GetState(), step.state) << step.name;
    }
    EXPECT_EQ(dialog_.Commands(), std::vector<int>{kButtonId});
}

// A disabled button takes no press. Enabling it keeps kStateDisabled until the next mouse move,
// which gives hover because the pointer is over it.
TEST_F(HostedButtonTest, DisabledButtonIgnoresPressesUntilEnabledAndMoved) {
    button_.SetEnabled(false);
    EXPECT_EQ(button_.GetState(), kStateDisabled);
    EXPECT_EQ(Press(50, 45), 0);
    EXPECT_EQ(Release(50, 45), 0);
    EXPECT_EQ(button_.GetState(), kStateDisabled);
    button_.SetEnabled(true);
    EXPECT_EQ(button_.GetState(), kStateDisabled);
    Move(50, 45, false);
    EXPECT_EQ(button_.GetState(), kStateHover);
    EXPECT_TRUE(dialog_.Commands().empty());
}

// A hidden button takes neither the press nor the release, so no command is recorded.
TEST_F(HostedButtonTest, HiddenButtonTakesNoPress) {
    button_.SetVisible(false);
    EXPECT_EQ(Press(50, 45), 0);
    EXPECT_EQ(Release(50, 45), 0);
    EXPECT_TRUE(dialog_.Commands().empty());
}

// What each kind of control is to a screen reader: its role, the text it shows, its states and
// whether it can be pressed; a hidden control and a picture without text are nothing to read.
TEST(ControlDescriptionTest, EachKindTellsItsRoleTextAndStates) {
    TestDialog dialog(300, 200, 3);
    ButtonCtrlEx button(&dialog, 0, 0, 40, 20);
    button.SetText(L"Install");
    button.SetId(1614);
    CheckButtonCtrlEx box(&dialog, 0, 30, 40, 50);
    box.SetText(L"Custom");
    box.SetId(1615);
    box.SetChecked(true);
    box.SetEnabled(false);
    HyLinkCtrlEx link(&dialog, 0, 60, 40, 80);
    link.SetText(L"Licence");
    link.SetId(1617);
    StaticCtrl label(&dialog, 0, 90, 40, 110);
    label.SetText(L"30 seconds");
    ProcessCtrl bar(&dialog, 0, 120, 40, 130);
    bar.SetRange(0, 200);
    bar.SetPos(50);
    StaticCtrl picture(&dialog, 0, 140, 40, 160);
    ButtonCtrlEx hidden(&dialog, 0, 170, 40, 190);
    hidden.SetText(L"Hidden");
    hidden.SetVisible(false);
    struct Case {
        const CommonCtrl* control;
        bool described;
        AccessibleRole role;
        const wchar_t* name;
        bool sensitive;
        bool checked;
        bool pressable;
        int value;
    };
    // The disabled box is described as not sensitive but still checked. The bar's value is its
    // share of the range: 50 of 0..200 is 25. The last two cases leave the remaining fields at
    // zero because they are never read.
    const Case cases[] = {
        {&button, true, AccessibleRole::PushButton, L"Install", true, false, true, 0},
        {&box, true, AccessibleRole::CheckBox, L"Custom", false, true, true, 0},
        {&link, true, AccessibleRole::Link, L"Licence", true, false, true, 0},
        {&label, true, AccessibleRole::Label, L"30 seconds", true, false, false, 0},
        {&bar, true, AccessibleRole::ProgressBar, L"", true, false, false, 25},
        {&picture, false},
        {&hidden, false},
    };
    for (const Case& c : cases) {
        AccessibleItem item;
        // ASSERT stops at the first wrong case; the top is printed because undescribed cases have
        // no name.
        ASSERT_EQ(c.control->Describe(item), c.described) << c.control->GetRect().top;
        if (!c.described) {
            continue;
        }
        EXPECT_EQ(item.role, c.role) << c.name;
        EXPECT_EQ(item.name, c.name);
        EXPECT_EQ(item.rect.top, c.control->GetRect().top) << c.name;
        EXPECT_EQ(item.sensitive, c.sensitive) << c.name;
        EXPECT_EQ(item.checked, c.checked) << c.name;
        EXPECT_EQ(item.pressable, c.pressable) << c.name;
        EXPECT_EQ(item.value, c.value) << c.name;
    }
}

// The window's list: reading order, a command control keyed by its id, a picture button named
// for the reader, the countdown announced, the focus where the chain has it.
TEST(ControlDescriptionTest, HostedControlsListWhatTheyShowInReadingOrder) {
    TestDialog dialog(300, 200, 3);
    ButtonCtrlEx close(&dialog, 280, 0, 297, 21);
    close.SetId(1612);
    ButtonCtrlEx install(&dialog, 100, 150, 200, 180);
    install.SetId(1614);
    install.SetText(L"Click to Install");
    StaticCtrl countdown(&dialog, 0, 120, 300, 140);
    countdown.SetText(L"Installation will start automatically in 9  seconds.");
    StaticCtrl logo(&dialog, 10, 10, 100, 100);
    HostedControls& controls = dialog.Controls();
    controls.AddToPaintList(&logo);
    controls.AddToPaintList(&countdown);
    controls.AddToMouseList(&install);
    controls.AddToMouseList(&close);
    // After this the paint list holds logo, countdown, install and close, so all four are
    // candidates for description.
    controls.AppendMouseListToPaintList();
    controls.SetSpokenName(&close, L"Close");
    controls.SetAnnounced(&countdown);
    dialog.Focus().SetOrder({&install});

    // Three items are expected, sorted by top: close at 0, countdown at 120, install at 150. The
    // logo, a picture without text, is left out.
    const std::vector<AccessibleItem> items = controls.Describe(dialog.Focus());
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].key, 1612);
    EXPECT_EQ(items[0].name, L"Close");
    // Close is not in the focus order, so it is not focusable, while install is the only stop and
    // therefore focused.
    EXPECT_FALSE(items[0].focusable);
    EXPECT_EQ(items[1].key, -2) << "a control without id is keyed by its place";
    EXPECT_TRUE(items[1].live);
    EXPECT_EQ(items[2].key, 1614);
    EXPECT_TRUE(items[2].focusable && items[2].focused);
}

// Hit testing is inclusive on all four sides: (30, 40) is inside, while x 9 or 31 and y 19 or 41
// are outside.
TEST(CommonCtrlTest, HitTestCountsTheRightAndBottomEdgesInside) {
    TestDialog dialog(300, 200, 3);
    StaticCtrl label(&dialog, 10, 20, 30, 40);
    struct Case {
        int x;
        int y;
        bool inside;
    };
    const Case cases[] = {{10, 20, true}, {30, 40, true},  {30, 20, true},  {10, 40, true},
                          {9, 20, false}, {10, 19, false}, {31, 40, false}, {30, 41, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(label.HitTest(c.x, c.y), c.inside) << c.x << "," << c.y;
    }
}

// Deflate(1) moves each side in by one, so 0..200 becomes 1..199, a width of 198. Starting from
// -3, left and top would come to -2 but are held at 0, while right 10 becomes 9.
TEST(CommonRectTest, DeflateKeepsLeftAndTopAtZeroOrMore) {
    CommonRect rect(0, 5, 200, 10);
    rect.Deflate(1);
    EXPECT_EQ(rect.left, 1);
    EXPECT_EQ(rect.Width(), 198);
    rect.Set(-3, -3, 10, 10);
    rect.Deflate(1);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, 9);
}

// Draws the control into a white 240 × 80 picture.
std::unique_ptr<PixelSurface> Drawn(CommonCtrl& control) {
    // The control draws at its own coordinates, so tests read its pixels where its rectangle lies
    // in the picture.
    auto picture = FilledPicture(240, 80, kWhite);
    DrawContext dc(*picture);
    control.Draw(&dc);
    return picture;
}

// A click reports 1616 but does not toggle the box. Only SetChecked by the owner switches it to
// the checked pictures; pixel (15, 15) lies inside the 10..23 box.
TEST(CheckButtonCtrlTest, ShowsCheckedPicturesOnlyAfterTheOwnerSetsTheFlag) {
    TestDialog dialog(300, 200, 3);
    auto unchecked = FilledPicture(14, 14, 0x00102030);
    auto checked = FilledPicture(14, 14, 0x00A0B0C0);
    CheckButtonCtrl box(&dialog, 10, 10, 23, 23);
    box.SetId(1616);
    box.SetUseBitmaps(true);
    // The same unchecked picture is given for the first three states and none for the fourth.
    box.SetStateBitmaps(unchecked.get(), unchecked.get(), unchecked.get(), nullptr);
    box.SetCheckedBitmaps(checked.get(), checked.get(), checked.get(), nullptr);
    dialog.Controls().AddToMouseList(&box);

    dialog.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MakePointParam(15, 15));
    dialog.SendMessage(WM_LBUTTONUP, 0, MakePointParam(15, 15));
    EXPECT_EQ(dialog.Commands(), std::vector<int>{1616});
    EXPECT_FALSE(box.IsChecked());
    EXPECT_EQ(Drawn(box)->Pixel(15, 15), 0x00102030u);

    box.SetChecked(true);
    EXPECT_EQ(Drawn(box)->Pixel(15, 15), 0x00A0B0C0u);
}

// The box and text rectangles are relative to the control. The box lies at x 44..57 from row 10 +
// 3 = 13, so row 12 stays white, and the text lies at x 44 + 20 = 64 to 44 + 120 = 164.
TEST(CheckButtonCtrlExTest, BoxAndTextHaveTheirOwnRectangles) {
    TestDialog dialog(300, 200, 3);
    auto picture = FilledPicture(14, 14, 0x00102030);
    const TextFont font(L"微软雅黑", -14);
    CheckButtonCtrlEx box(&dialog, 44, 10, 200, 30);
    box.SetUseBitmaps(true);
    box.SetStateBitmaps(picture.get(), nullptr, nullptr, nullptr);
    box.SetBoxRect(0, 3, 14, 14);
    box.SetTextRect(20, 0, 100, 20);
    box.SetFormat(DT_SINGLELINE | DT_VCENTER);
    box.SetFont(&font);
    box.SetText(L"Accept the licence agreement and more words than fit");
    auto drawn = Drawn(box);
    EXPECT_EQ(CountInRow(*drawn, 13, 44, 58, 0x00102030u), 14);
    EXPECT_EQ(drawn->Pixel(44, 12), kWhite);
    // Text only between x 64 and 164.
    box.SetUseBitmaps(false);
    const PixelRect ink = InkBounds(*Drawn(box), kWhite);
    EXPECT_GE(ink.left, 64);
    EXPECT_LE(ink.right, 164);
}

// Surface pixels read as 0x00RRGGBB, so RGB(241, 143, 4) shows as 0x00F18F04. A 2-pixel frame
// covers x 10..11 and 108..109, the fill lies between them, and 110 lies outside the control.
TEST(ButtonColorCtrlExTest, FrameAndFillFollowTheStateAndZeroMeansNoFill) {
    TestDialog dialog(300, 200, 3);
    ButtonColorCtrlEx button(&dialog, 10, 10, 110, 50);
    button.SetFrameColors(RGB(241, 143, 4), RGB(241, 143, 4), RGB(241, 143, 4), RGB(241, 143, 4));
    button.SetFillColors(RGB(255, 237, 199), RGB(241, 143, 4), RGB(241, 143, 4), 0);
    button.SetFrameWidth(2);
    auto normal = Drawn(button);
    EXPECT_EQ(normal->Pixel(11, 11), 0x00F18F04u);
    EXPECT_EQ(normal->Pixel(12, 12), 0x00FFEDC7u);
    EXPECT_EQ(normal->Pixel(107, 47), 0x00FFEDC7u);
    EXPECT_EQ(normal->Pixel(109, 49), 0x00F18F04u);
    EXPECT_EQ(normal->Pixel(110, 50), kWhite);

    button.SetEnabled(false);
    auto disabled = Drawn(button);
    // Disabled, both the frame and the middle are expected in the orange.
    EXPECT_EQ(disabled->Pixel(11, 11), 0x00F18F04u);
    EXPECT_EQ(disabled->Pixel(50, 30), 0x00F18F04u);

    // Zero frame colours draw no frame, so the white background shows at (11, 11).
    button.SetFrameColors(0, 0, 0, 0);
    EXPECT_EQ(Drawn(button)->Pixel(11, 11), kWhite);
}

TEST(HyLinkCtrlExTest, HoverFontReplacesTheFontWhileHovered) {
    TestDialog dialog(300, 200, 3);
    const TextFont font(L"微软雅黑", -14);
    const TextFont underlined(L"微软雅黑", -14, TextFont::kNormalWeight, true);
    HyLinkCtrlEx link(&dialog, 10, 10, 200, 30);
    link.SetFont(&font);
    link.SetHoverFont(&underlined);
    link.SetText(L"Licence");
    link.SetStateColors(RGB(25, 140, 229), RGB(25, 140, 229), RGB(25, 140, 229), RGB(25, 140, 229));
    const PixelRect plain = InkBounds(*Drawn(link), kWhite);
    // Moving directly over the link at (50, 20) puts it in the hover state without any dialog
    // routing.
    link.OnMouseMove(50, 20);
    ASSERT_EQ(link.GetState(), kStateHover);
    const PixelRect hovered = InkBounds(*Drawn(link), kWhite);
    // The underline runs the whole word wide below the letters.
    EXPECT_GT(hovered.bottom, plain.bottom);
}

TEST(ProcessCtrlTest, DoneWidthIsThePositionsShareOfTheInnerBar) {
    struct Case {
        int position;
        int done;
    };
    // With a 1-pixel border on a 200-wide bar, the inner bar is 198 pixels. Position 50 of 0..100
    // gives 99, 150 is held at the full 198, and -10 at 0.
    const Case cases[] = {{50, 99}, {0, 0}, {100, 198}, {150, 198}, {-10, 0}};
    TestDialog dialog(300, 200, 3);
    for (const Case& c : cases) {
        ProcessCtrl bar(&dialog, 0, 0, 200, 10);
        bar.SetBorder(1, RGB(10, 10, 10));
        bar.SetBarColors(RGB(0, 200, 0), RGB(200, 200, 200));
        bar.SetRange(0, 100);
        auto picture = FilledPicture(240, 20, kWhite);
        {
            DrawContext dc(*picture);
            // The first draw uses the starting position; the second paints over it, so the counts
            // reflect only the new position.
            bar.Draw(&dc);
            bar.SetPos(c.position);  // no window: nothing is drawn, nothing fails
            bar.Draw(&dc);
        }
        EXPECT_EQ(CountInRow(*picture, 5, 0, 240, 0x0000C800u), c.done) << c.position;
        EXPECT_EQ(CountInRow(*picture, 5, 0, 240, 0x00C8C8C8u), 198 - c.done) << c.position;
        // The border colour RGB(10, 10, 10) sits at x 0 and 199, and x 200 is outside the bar.
        EXPECT_EQ(picture->Pixel(0, 5), 0x000A0A0Au);
        EXPECT_EQ(picture->Pixel(199, 5), 0x000A0A0Au);
        EXPECT_EQ(picture->Pixel(200, 5), kWhite);
    }
}

// With a shown window, SetPos repaints the owner's window at once. (50, 105) is white before the
// call and bar green after it, without any other redraw being asked for.
TEST(ProcessCtrlTest, SetPosDrawsOnTheOwnersWindowAtOnce) {
    HeadlessWindowSystem& system = testing::InstallHeadlessWindows();
    TestDialog dialog(300, 200, 3);
    ProcessCtrl bar(&dialog, 0, 100, 200, 110);
    bar.SetBarColors(RGB(0, 200, 0), RGB(200, 200, 200));
    std::uint32_t before = 0;
    std::uint32_t after = 0;
    system.SetShownHook([&](HeadlessWindowHost& window) {
        before = window.PixelAt(50, 105);
        bar.SetPos(50);
        after = window.PixelAt(50, 105);
        window.PressKey(HostKey::Escape);
    });
    DialogBoxModal(dialog, nullptr, kMessageBoxTemplate);
    EXPECT_EQ(before, kWhite);
    EXPECT_EQ(after, 0x0000C800u);
}

TEST(StaticCtrlTest, EditControlTextIsCentredVerticallyInItsRectangle) {
    TestDialog dialog(300, 200, 3);
    const TextFont font(L"微软雅黑", -14);
    const int lineHeight = testing::LineHeight(font);
    // Two one-word lines in a rectangle four lines high.
    const int top = 5;
    PixelRect inks[2];
    const unsigned formats[] = {DT_WORDBREAK, DT_WORDBREAK | DT_EDITCONTROL};
    for (int i = 0; i < 2; ++i) {
        StaticCtrl label(&dialog, 10, top, 70, top + 4 * lineHeight);
        label.SetFont(&font);
        label.SetFormat(formats[i]);
        label.SetText(L"Alpha Gamma");
        auto picture = FilledPicture(100, 5 * lineHeight + top, kWhite);
        {
            DrawContext dc(*picture);
            label.Draw(&dc);
        }
        inks[i] = InkBounds(*picture, kWhite);
    }
    EXPECT_NEAR(inks[1].top - inks[0].top, lineHeight, 1);
    EXPECT_NEAR(inks[1].bottom - inks[0].bottom, lineHeight, 1);
}

TEST(StaticCtrlTest, MissingPictureDrawsNothingButTheText) {
    TestDialog dialog(300, 200, 3);
    StaticCtrl icon(&dialog, 32, 10, 62, 40);
    icon.SetUseBitmaps(true);
    // Draw with a null context returns 0.
    EXPECT_EQ(icon.Draw(nullptr), 0);  // no window to draw on
    // With bitmaps on and no picture set, the icon leaves the surface all white.
    EXPECT_TRUE(InkBounds(*Drawn(icon), kWhite).IsEmpty());
    ButtonCtrlEx button(&dialog, 100, 10, 200, 42);
    button.SetUseBitmaps(true);
    button.SetText(L"OK");
    EXPECT_EQ(button.Draw(nullptr), 0);
    // The button still draws its text, inside its own rectangle from x 100.
    const PixelRect ink = InkBounds(*Drawn(button), kWhite);
    EXPECT_FALSE(ink.IsEmpty());
    EXPECT_GE(ink.left, 100);
}

}  // namespace
}  // namespace norvik
