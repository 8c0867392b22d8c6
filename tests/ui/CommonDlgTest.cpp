/*
 * Runs dialogs modally under a headless window system that is installed fresh in each test, and
 * drives each window from the shown hook, which is called once the window is up. Inside the hook
 * the test presses keys, clicks, fires timers or ends the dialog. Afterwards it checks the value
 * DialogBoxModal returned and the commands and timer ids the TestDialog recorded. The cases cover
 * DPI scaling and centring, the close mask, keyboard stops, close requests, dragging against
 * capture, timers, failed window creation and a dialog asked for from a worker thread.
 */
#include <gtest/gtest.h>

#include <thread>

#include "UiTestSupport.h"
#include "ui/ButtonCtrlEx.h"
#include "ui/DialogRunner.h"

namespace norvik {
namespace {

using testing::InstallHeadlessWindows;
using testing::TestDialog;

TEST(CommonDlgTest, FixedSizeWindowIsScaledByTheDpiAndCentred) {
    struct Case {
        int dpi;
        int width;
        int height;
    };
    // The 622 × 405 base is scaled by dpi / 96 and any fraction is dropped. At 144 that gives 622
    // * 1.5 = 933 and 405 * 1.5 = 607.5, so 607; at 120 it gives 777.5, so 777, and 506.25, so
    // 506.
    const Case cases[] = {{96, 622, 405}, {144, 933, 607}, {120, 777, 506}};
    for (const Case& c : cases) {
        // Each DPI gets a newly installed system, so no hook or window carries over from the case
        // before.
        HeadlessWindowSystem& system = InstallHeadlessWindows(c.dpi);
        TestDialog dialog(622, 405, 3);
        PixelRect rect;
        int scaled = 0;
        system.SetShownHook([&](HeadlessWindowHost& window) {
            rect = window.GetWindowRect();
            scaled = dialog.Scale(405);
            // Close mask 3 lets Escape end the dialog, which is why DialogBoxModal returns 0
            // below.
            window.PressKey(HostKey::Escape);
        });
        EXPECT_EQ(DialogBoxModal(dialog, nullptr, kSetupDialogTemplate), 0);
        EXPECT_EQ(rect.Width(), c.width) << c.dpi;
        EXPECT_EQ(rect.Height(), c.height) << c.dpi;
        // The expected screen is 1920 × 1080, and halves are dropped: at 96 dpi the top is (1080 -
        // 405) / 2 = 337.
        EXPECT_EQ(rect.left, (1920 - c.width) / 2) << c.dpi;
        EXPECT_EQ(rect.top, (1080 - c.height) / 2) << c.dpi;
        // Scale must round the same way as the window size, or the 144 and 120 dpi cases would
        // differ by one.
        EXPECT_EQ(scaled, c.height);
    }
}

TEST(CommonDlgTest, OkAndCancelEndTheDialogOnlyWhenTheCloseMaskAllows) {
    struct Case {
        int closeMask;
        HostKey key;
        bool ends;
        int command;
    };
    // Going by the table, mask bit 1 lets Escape end the dialog and bit 2 lets Enter end it. A key
    // that may not end it is recorded as a command instead: 1 for Enter, 2 for Escape.
    const Case cases[] = {
        {3, HostKey::Enter, true, 0},  {3, HostKey::Escape, true, 0},
        {0, HostKey::Enter, false, 1}, {0, HostKey::Escape, false, 2},
        {1, HostKey::Enter, false, 1}, {1, HostKey::Escape, true, 0},
        {2, HostKey::Enter, true, 0},  {2, HostKey::Escape, false, 2},
    };
    for (const Case& c : cases) {
        HeadlessWindowSystem& system = InstallHeadlessWindows();
        TestDialog dialog(420, 210, c.closeMask);
        bool endedByKey = false;
        system.SetShownHook([&](HeadlessWindowHost& window) {
            window.PressKey(c.key);
            endedByKey = window.Ended();
            if (!endedByKey) {
                // Ending with 7 here means a result of 7 proves the key left the dialog open.
                dialog.EndDialog(7);
            }
        });
        const int result = DialogBoxModal(dialog, nullptr, kMessageBoxTemplate);
        EXPECT_EQ(endedByKey, c.ends) << c.closeMask;
        EXPECT_EQ(result, c.ends ? 0 : 7) << c.closeMask;
        // A key that ends the dialog records no command at all.
        if (c.command != 0) {
            EXPECT_EQ(dialog.Commands(), std::vector<int>{c.command}) << c.closeMask;
        } else {
            EXPECT_TRUE(dialog.Commands().empty()) << c.closeMask;
        }
    }
}

// The keyboard's way through the stops a window declares: Tab and Shift+Tab go round past
// hidden and disabled controls, a child control takes the keyboard itself (a space typed there is
// its own, Enter there is OK), and Enter or Space press the focused drawn control.
TEST(CommonDlgTest, KeysWalkTheDeclaredStopsAndPressTheFocusedControl) {
    HeadlessWindowSystem& system = InstallHeadlessWindows();
    TestDialog dialog(420, 210, 0);
    ButtonCtrlEx first(&dialog, 10, 10, 50, 30);
    ButtonCtrlEx hidden(&dialog, 60, 10, 100, 30);
    ButtonCtrlEx disabled(&dialog, 110, 10, 150, 30);
    ButtonCtrlEx last(&dialog, 160, 10, 200, 30);
    first.SetId(11);
    hidden.SetId(12);
    disabled.SetId(13);
    last.SetId(14);
    hidden.SetVisible(false);
    disabled.SetEnabled(false);
    system.SetShownHook([&](HeadlessWindowHost& window) {
        ITextEntry* entry = window.CreateTextEntry({10, 50, 200, 70}, nullptr);
        dialog.Focus().SetOrder({&first, &hidden, entry, &disabled, &last});
        EXPECT_EQ(dialog.Focus().FocusedControl(), &first);
        struct Step {
            HostKey key;
            bool taken;
            const ButtonCtrlEx* focused;  // null: the entry has the keyboard
            std::vector<int> commands;    // every command so far
        };
        // Traced with hidden and disabled skipped: Space presses first (11); Tab goes to the
        // entry; Space stays in the entry and is not taken; Enter there sends IDOK. Tab then skips
        // disabled to last, Enter presses last (14), and Tab wraps round to first. BackTab wraps
        // back to last, BackTab again lands on the entry, and Escape sends IDCANCEL. Mask 0 keeps
        // the dialog open throughout.
        const Step steps[] = {
            {HostKey::Space, true, &first, {11}},
            {HostKey::Tab, true, nullptr, {11}},
            {HostKey::Space, false, nullptr, {11}},
            {HostKey::Enter, true, nullptr, {11, IDOK}},
            {HostKey::Tab, true, &last, {11, IDOK}},
            {HostKey::Enter, true, &last, {11, IDOK, 14}},
            {HostKey::Tab, true, &first, {11, IDOK, 14}},
            {HostKey::BackTab, true, &last, {11, IDOK, 14}},
            {HostKey::BackTab, true, nullptr, {11, IDOK, 14}},
            {HostKey::Escape, true, nullptr, {11, IDOK, 14, IDCANCEL}},
        };
        for (const Step& step : steps) {
            EXPECT_EQ(window.PressKey(step.key), step.taken);
            // While a drawn control has the focus, no host child may have it.
            EXPECT_EQ(window.FocusedChild(), step.focused == nullptr ? entry : nullptr);
            if (step.focused != nullptr) {
                EXPECT_EQ(dialog.Focus().FocusedControl(), step.focused);
            }
            EXPECT_EQ(dialog.Commands(), step.commands);
        }
        // A person who clicked into the entry goes on from there.
        window.FocusChild(nullptr);
        dialog.Focus().SetOrder({&first, entry, &last});
        window.FocusChild(entry);
        EXPECT_TRUE(window.PressKey(HostKey::Tab));
        EXPECT_EQ(dialog.Focus().FocusedControl(), &last);
        // Mask 0 keeps the dialog open after every key, so the hook has to end it itself.
        dialog.EndDialog(0);
    });
    DialogBoxModal(dialog, nullptr, kMessageBoxTemplate);
}

// Without stops the keys a window does not use stay the window's own: Tab and Space are not
// taken, so the system's controls of a window such as the info view keep theirs.
TEST(CommonDlgTest, WindowWithoutStopsLeavesTabAndSpaceToItsOwnControls) {
    HeadlessWindowSystem& system = InstallHeadlessWindows();
    TestDialog dialog(420, 210, 0);
    system.SetShownHook([&](HeadlessWindowHost& window) {
        EXPECT_FALSE(window.PressKey(HostKey::Tab));
        EXPECT_FALSE(window.PressKey(HostKey::BackTab));
        EXPECT_FALSE(window.PressKey(HostKey::Space));
        // Enter is still taken and becomes IDOK, and mask 0 leaves the dialog open.
        EXPECT_TRUE(window.PressKey(HostKey::Enter));
        dialog.EndDialog(0);
    });
    DialogBoxModal(dialog, nullptr, kMessageBoxTemplate);
    EXPECT_EQ(dialog.Commands(), std::vector<int>{IDOK});
}

// With mask 0 a close request is recorded as command 2, the same as Cancel, and the window stays
// open until EndModal gives it 5. With mask 3 the same request ends the dialog with 0.
TEST(CommonDlgTest, UnansweredCloseRequestBecomesCancel) {
    HeadlessWindowSystem& system = InstallHeadlessWindows();
    TestDialog keeps(420, 210, 0);
    system.SetShownHook([&](HeadlessWindowHost& window) {
        window.RequestClose();
        EXPECT_FALSE(window.Ended());
        window.EndModal(5);
    });
    EXPECT_EQ(DialogBoxModal(keeps, nullptr, kMessageBoxTemplate), 5);
    EXPECT_EQ(keeps.Commands(), std::vector<int>{2});

    TestDialog closes(420, 210, 3);
    // Replacing the hook on the same system means the second dialog runs with only this behaviour.
    system.SetShownHook([](HeadlessWindowHost& window) { window.RequestClose(); });
    EXPECT_EQ(DialogBoxModal(closes, nullptr, kMessageBoxTemplate), 0);
}

// A press on the background starts exactly one drag at screen coordinates, the window origin plus
// the client point. A press on the button captures the mouse and starts no drag. The release frees
// the capture and clicks the button, recording 1629, and Escape then ends the dialog without
// adding a command.
TEST(CommonDlgTest, PressOnTheBackgroundDragsAndPressOnAControlCaptures) {
    HeadlessWindowSystem& system = InstallHeadlessWindows();
    TestDialog dialog(420, 210, 3);
    ButtonCtrlEx button(&dialog, 100, 100, 200, 130);
    button.SetId(1629);
    dialog.Controls().AddToMouseList(&button);
    system.SetShownHook([&](HeadlessWindowHost& window) {
        const PixelRect rect = window.GetWindowRect();
        window.LeftButtonDown(10, 20);
        EXPECT_EQ(window.DragCount(), 1);
        EXPECT_EQ(window.DragX(), rect.left + 10);
        EXPECT_EQ(window.DragY(), rect.top + 20);
        EXPECT_FALSE(window.IsCaptured());
        window.LeftButtonUp(10, 20);

        window.LeftButtonDown(150, 110);
        EXPECT_EQ(window.DragCount(), 1);
        EXPECT_TRUE(window.IsCaptured());
        window.LeftButtonUp(150, 110);
        EXPECT_FALSE(window.IsCaptured());
        window.PressKey(HostKey::Escape);
    });
    DialogBoxModal(dialog, nullptr, kMessageBoxTemplate);
    EXPECT_EQ(dialog.Commands(), std::vector<int>{1629});
}

// Each tick the window accepts arrives at the dialog as its timer id, so two ticks give {1, 1}.
// After KillTimer, FireTimer reports false and records nothing.
TEST(CommonDlgTest, TimerTicksArriveAsTimerMessagesUntilKilled) {
    HeadlessWindowSystem& system = InstallHeadlessWindows();
    TestDialog dialog(622, 405, 0);
    system.SetShownHook([&](HeadlessWindowHost& window) {
        window.SetTimer(1, 1000);
        EXPECT_EQ(window.TimerPeriod(1), 1000u);
        EXPECT_TRUE(window.FireTimer(1));
        EXPECT_TRUE(window.FireTimer(1));
        window.KillTimer(1);
        EXPECT_FALSE(window.FireTimer(1));
        dialog.EndDialog(0);
    });
    DialogBoxModal(dialog, nullptr, kSetupDialogTemplate);
    EXPECT_EQ(dialog.Timers(), (std::vector<int>{1, 1}));
}

// When the window cannot be created, the result is -1 and the dialog is left with no window.
TEST(CommonDlgTest, NoWindowMeansNoDialog) {
    HeadlessWindowSystem& system = InstallHeadlessWindows();
    system.SetWindowCreationFails(true);
    TestDialog dialog(420, 210, 3);
    EXPECT_EQ(DialogBoxModal(dialog, nullptr, kMessageBoxTemplate), -1);
    EXPECT_EQ(dialog.GetWindow(), nullptr);
}

// The outer dialog runs on the UI thread. Its hook starts a worker that asks for the inner dialog,
// which has to be shown on the UI thread while the outer one is still open. Once the inner dialog
// returns 9, the worker posts the end of the outer one, and the outer result is 3.
TEST(CommonDlgTest, DialogAskedForFromAWorkerRunsOnTheUiThread) {
    HeadlessWindowSystem& system = InstallHeadlessWindows();
    TestDialog outer(622, 405, 0);
    TestDialog inner(420, 210, 3);
    bool innerOnUiThread = false;
    int innerResult = 0;
    std::thread worker;
    system.SetShownHook([&](HeadlessWindowHost& window) {
        // At the default DPI only the outer dialog is 622 wide, so the width tells the two hooks
        // apart; returning keeps the outer dialog open.
        if (window.GetWindowRect().Width() == 622) {
            worker = std::thread([&] {
                innerResult = DialogBoxModal(inner, nullptr, kMessageBoxTemplate);
                system.PostToUiThread([&] { outer.EndDialog(3); });
            });
            return;
        }
        innerOnUiThread = system.IsUiThread();
        // The worker passed nullptr as the parent, so the inner window has none.
        EXPECT_EQ(window.Parent(), nullptr);
        inner.EndDialog(9);
    });
    EXPECT_EQ(DialogBoxModal(outer, nullptr, kSetupDialogTemplate), 3);
    // The worker is joined only after the outer dialog returns, because the worker is what ends
    // it.
    worker.join();
    EXPECT_TRUE(innerOnUiThread);
    EXPECT_EQ(innerResult, 9);
}

}  // namespace
}  // namespace norvik
