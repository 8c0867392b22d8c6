// The testers' download info view: the transfer table, its refresh limit and total row, and the
// log page fed from any thread.
#include <gtest/gtest.h>

#include <thread>

#include "UiTestSupport.h"
#include "ui/DialogRunner.h"
#include "ui/InfoViewDlg.h"
#include "ui/WindowPlacement.h"

namespace norvik {
namespace {

using testing::InstallHeadlessWindows;
using testing::TestDialog;
using Row = std::vector<std::wstring>;

// Builds one transfer row from byte offsets (start, current, end), a speed in bytes per second, a
// status value and a URL.
DownloadItem Item(int id, std::uint32_t start, std::uint32_t current, std::uint32_t end,
                  std::uint32_t speed, int status, const std::string& url) {
    DownloadItem item;
    item.id = id;
    item.start = start;
    item.current = current;
    item.end = end;
    item.speed = speed;
    item.status = status;
    item.url = url;
    return item;
}

// Runs body inside the modal loop of a stand-in setup window, with the info view made and
// shown beside it; body ends the run by calling done.
void WithInfoView(
    InfoViewDlg& view,
    const std::function<void(HeadlessWindowHost& infoWindow, HeadlessWindowSystem& system,
                             std::function<void()> done)>& body) {
    // Both windows live in the headless window system, so no display is needed.
    HeadlessWindowSystem& system = InstallHeadlessWindows();
    TestDialog setupWindow(622, 405, 3);
    std::unique_ptr<ModelessDialog> modeless;
    bool started = false;
    // The shown hook runs for every window shown, including the info window shown below. The
    // started flag lets only the first one, the setup window, open the info view and run body.
    system.SetShownHook([&](HeadlessWindowHost& window) {
        if (started) {
            return;
        }
        started = true;
        // The info view is modeless with no owner, so it stays usable while the setup window's
        // modal loop runs.
        modeless = CreateDialogModeless(view, nullptr, kInfoViewTemplate);
        ASSERT_TRUE(modeless);
        auto* infoWindow = static_cast<HeadlessWindowHost*>(modeless->Window());
        infoWindow->Show(ShowMode::Show);
        // done presses Escape on the setup window, which ends the modal loop and so the whole run.
        body(*infoWindow, system, [&window] { window.PressKey(HostKey::Escape); });
    });
    // kIdleResult would mean the loop ended without done, for example because body never called
    // it.
    EXPECT_NE(DialogBoxModal(setupWindow, nullptr, kSetupDialogTemplate),
              HeadlessWindowSystem::kIdleResult);
}

TEST(InfoViewTest, TableShowsEveryTransferAndTheTotalAtMostOnceASecond) {
    InfoViewDlg view;
    DownloadInfoSnapshot first;
    // Item 0 covers bytes 0–1048575 and is halfway: Current 524288 / 1024 = "512.00KB", Rate
    // 524288 / 1048576 = "50.00", Speed 102400 / 1024 = "100.00KB/s". End shows 1048575 / 1024
    // rounded to "1024.00KB".
    first.items[0] =
        Item(0, 0, 524288, 1048575, 102400, E_Status_Runing, "http://127.0.0.2/download/setup.exe");
    first.items[1] = Item(1, 1048576, 2097152, 2097151, 102400, E_Status_Succeed, "http://b");
    first.items[2] =
        Item(2, 2097152, 2097152, 3145727, 102400, E_Status_FailRedispatched, "http://c");
    DownloadInfoSnapshot second;
    // All three items run at 102400 bytes/s, so this snapshot's total row reads 3 × 100 =
    // "300.00KB".
    second.items[0] = Item(0, 0, 0, 99, 102400, E_Status_Runing, "http://a");
    second.items[1] = Item(1, 100, 100, 199, 102400, E_Status_Runing, "http://b");
    second.items[2] = Item(2, 200, 200, 299, 102400, E_Status_Runing, "http://c");
    WithInfoView(view, [&](HeadlessWindowHost& window, HeadlessWindowSystem& system,
                           std::function<void()> done) {
        EXPECT_EQ(window.Title(), L"Info View");
        // The client area is 1205 × 666, the same size the too-big placement case below uses.
        EXPECT_EQ(window.ClientWidth(), 1205);
        EXPECT_EQ(window.ClientHeight(), 666);
        HeadlessTableView* table = window.FindTableView();
        ASSERT_NE(table, nullptr);
        std::vector<std::wstring> titles;
        for (const TableColumn& column : table->Columns()) {
            titles.push_back(column.title);
        }
        EXPECT_EQ(titles, (Row{L"Num", L"Start", L"End", L"Current", L"Rate", L"Speed", L"Status",
                               L"Url"}));
        // Index 7 is the Url column, the widest at 450 pixels.
        EXPECT_EQ(table->Columns()[7].width, 450);
        EXPECT_TRUE(table->IsVisible());
        EXPECT_FALSE(window.FindLineList()->IsVisible());

        // The first snapshot, at 10000 ms, is shown at once.
        view.UpdateTransfers(&first, 10000);
        view.UpdateTransfers(&second, 10500);  // within the second: held back for 500 ms
        // The table and timer change on the UI thread, so right after the calls nothing is set
        // yet. The checks run in a task posted after the view's own work.
        EXPECT_EQ(window.TimerPeriod(kInfoViewHeldTableTimer), 0u);
        system.PostToUiThread([&, table, done] {
            EXPECT_EQ(window.TimerPeriod(kInfoViewHeldTableTimer), 500u);
            const auto& rows = table->Rows();
            // Three transfer rows plus the total row.
            ASSERT_EQ(rows.size(), 4u);
            EXPECT_EQ(rows[0],
                      (Row{L"0", L"0Byte", L"1024.00KB", L"512.00KB", L"50.00", L"100.00KB/s",
                           L"E_Status_Runing", L"http://127.0.0.2/download/setup.exe"}));
            EXPECT_EQ(rows[1][6], L"E_Status_Succeed");
            EXPECT_EQ(rows[2][6], L"4") << "a status without a name shows its number";
            // Only item 0 is running, so the total is its 100.00KB. The succeeded and failed items
            // add nothing, and Total Speed fills the first column while Start carries the sum.
            EXPECT_EQ(rows[3], (Row{L"Total Speed:", L"100.00KB", L"", L"", L"", L"", L"", L""}))
                << "only running transfers count";
            // The held snapshot shows when the second is over: the last one given wins.
            EXPECT_TRUE(window.FireTimer(kInfoViewHeldTableTimer));
            ASSERT_EQ(table->Rows().size(), 4u);
            EXPECT_EQ(table->Rows()[3][1], L"300.00KB");
            EXPECT_EQ(window.TimerPeriod(kInfoViewHeldTableTimer), 0u) << "fires once";
            // 11000 ms is a full second after the last shown table at 10000, so the first snapshot
            // is shown without holding, once the UI thread handles it.
            view.UpdateTransfers(&first, 11000);
            system.PostToUiThread([table, done] {
                ASSERT_EQ(table->Rows().size(), 4u);
                EXPECT_EQ(table->Rows()[3][0], L"Total Speed:");
                EXPECT_EQ(table->Rows()[3][1], L"100.00KB");
                done();
            });
        });
    });
}

// The info view stands beside the setup window where the screen has room, else where it covers
// the least of it.
TEST(InfoViewTest, PlacedBesideTheSetupWindow) {
    struct Case {
        const char* name;
        PixelRect screen;
        PixelRect owner;
        int width;
        int height;
        PixelRect place;
    };
    // "right": 722 + 800 fits inside 1920. "left": 1722 + 800 does not, so the view ends at the
    // owner's left, 1100 − 800 = 300. "below": 1000 fits neither side of 951 or 329, so it goes
    // under the owner at 505, and its left is pulled in to 1280 − 1000 = 280. "top kept": 800 +
    // 500 would pass 1080, so top becomes 1080 − 500 = 580. "too big": 1205 × 666 fits no side and
    // is pushed into the bottom-right corner at (1280 − 1205, 1024 − 666) = (75, 358).
    const Case cases[] = {
        {"right", {0, 0, 1920, 1080}, {100, 300, 722, 705}, 800, 500, {722, 300, 1522, 800}},
        {"left", {0, 0, 1920, 1080}, {1100, 300, 1722, 705}, 800, 500, {300, 300, 1100, 800}},
        {"below, top aligned to fit",
         {0, 0, 1280, 1024},
         {329, 100, 951, 505},
         1000,
         500,
         {280, 505, 1280, 1005}},
        {"top kept on screen",
         {0, 0, 1920, 1080},
         {100, 800, 722, 1205},
         800,
         500,
         {722, 580, 1522, 1080}},
        {"too big: covers the least",
         {0, 0, 1280, 1024},
         {329, 309, 951, 714},
         1205,
         666,
         {75, 358, 1280, 1024}},
    };
    for (const Case& c : cases) {
        const PixelRect place = PlaceBeside(c.owner, c.width, c.height, c.screen);
        EXPECT_EQ(place.left, c.place.left) << c.name;
        EXPECT_EQ(place.top, c.place.top) << c.name;
        EXPECT_EQ(place.right, c.place.right) << c.name;
        EXPECT_EQ(place.bottom, c.place.bottom) << c.name;
    }
}

TEST(InfoViewTest, LogPageShowsLinesFromEveryThreadInOrder) {
    InfoViewDlg view;
    WithInfoView(view, [&](HeadlessWindowHost& window, HeadlessWindowSystem& system,
                           std::function<void()> done) {
        // The trailing newline is dropped from the stored line, as the check on Lines()[0] shows.
        view.AddLogLine("Setup Init. Version 1.0.6.0\n");
        // Fifty lines arrive from a second thread. They appear in the list only after the UI
        // thread runs the queued work, so the checks are posted behind it.
        std::thread worker([&] {
            for (int line = 0; line < 50; ++line) {
                view.AddLogLine(("Download_Item " + std::to_string(line)).c_str());
            }
        });
        worker.join();
        // The log page replaces the table: the two views swap visibility, which is checked both
        // ways.
        EXPECT_TRUE(window.ClickPushButton(kInfoViewLogButton));
        system.PostToUiThread([&, done] {
            HeadlessLineList* log = window.FindLineList();
            EXPECT_TRUE(log->IsVisible());
            EXPECT_FALSE(window.FindTableView()->IsVisible());
            // One line from the test thread plus fifty from the worker, in the order they were
            // added.
            ASSERT_EQ(log->Lines().size(), 51u);
            EXPECT_EQ(log->Lines()[0], L"Setup Init. Version 1.0.6.0");
            EXPECT_EQ(log->Lines()[50], L"Download_Item 49");
            EXPECT_TRUE(window.ClickPushButton(kInfoViewTableButton));
            EXPECT_TRUE(window.FindTableView()->IsVisible());
            EXPECT_FALSE(log->IsVisible());

            // Closed, the view stays but takes no more lines.
            window.RequestClose();
            EXPECT_FALSE(window.IsVisible());
            view.AddLogLine("after the close");
            // The check waits one more UI-thread turn so that any queued line would already have
            // landed.
            system.PostToUiThread([log, done] {
                EXPECT_EQ(log->Lines().size(), 51u);
                done();
            });
        });
    });
}

}  // namespace
}  // namespace norvik
