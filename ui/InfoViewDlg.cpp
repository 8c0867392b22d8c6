/*
 * Builds the info view from a fixed template and keeps its table and log page current from other
 * threads. UpdateTransfers turns a snapshot into rows on the calling thread. Outside the
 * one-second limit it posts them to be shown at once. Within it, it stores them in heldRows_ and
 * has a one-shot timer set, and that timer's WM_TIMER later shows the last rows held. AddLogLine
 * posts each line to the UI thread the same way, and the two buttons only switch which of the two
 * overlapping controls is visible.
 */
#include "ui/InfoViewDlg.h"

#include <cstdio>

#include "platform/TextCodec.h"
#include "platform/window/WindowSystem.h"
#include "text/FormatSize.h"
#include "ui/DialogRunner.h"

namespace norvik {
namespace {

constexpr std::uint32_t kRefreshPeriodMs = 1000;

// A control's place in the template, in dialog units, as client pixels.
PixelRect TemplateRect(int x, int y, int width, int height, int dpi) {
    // x and width are converted horizontally and y and height vertically; right and bottom add the
    // converted sizes to the converted origin.
    const int left = DialogUnitsToPixels(x, true, dpi);
    const int top = DialogUnitsToPixels(y, false, dpi);
    return {left, top, left + DialogUnitsToPixels(width, true, dpi),
            top + DialogUnitsToPixels(height, false, dpi)};
}

std::wstring SizeText(std::uint64_t bytes) {
    return ToWide(FormatSize(bytes));
}

std::wstring StatusName(int status) {
    static const wchar_t* const kNames[] = {L"E_Status_Runing", L"E_Status_StopByDispatch",
                                            L"E_Status_Fail", L"E_Status_Succeed"};
    // Statuses 0 to 3 get their names; any other value, including a negative one, shows as its
    // number, so 7 shows as "7".
    return status >= 0 && status < 4 ? kNames[status] : std::to_wstring(status);
}

}  // namespace

InfoViewDlg::InfoViewDlg() {
    fixedSize_ = 0;
    closeMask_ = 3;
}

int InfoViewDlg::OnInitDialog(IWindowHost* window) {
    CommonDlg::OnInitDialog(window);
    window->SetTitle(L"Info View");
    const int dpi = window->GetDpi();
    window->CreateGroupBox(TemplateRect(7, 7, 789, 396, dpi), L"Info :");
    window->CreatePushButton(kInfoViewTableButton, TemplateRect(7, 24, 50, 14, dpi), L"Info");
    window->CreatePushButton(kInfoViewLogButton, TemplateRect(66, 24, 50, 14, dpi), L"Log");
    // The table and the log list cover nearly the same area, and ShowTablePage keeps only one of
    // them visible.
    listView_ = window->CreateTableView(TemplateRect(7, 45, 789, 358, dpi));
    logList_ = window->CreateLineList(TemplateRect(7, 43, 789, 360, dpi));
    if (listView_ != nullptr) {
        listView_->SetColumns({{L"Num", 100},
                               {L"Start", 100},
                               {L"End", 100},
                               {L"Current", 100},
                               {L"Rate", 50},
                               {L"Speed", 100},
                               {L"Status", 150},
                               {L"Url", 450}});
        listView_->DeleteAllRows();
    }
    // The dialog opens on the table page.
    ShowTablePage(true);
    return 1;
}

int InfoViewDlg::DialogProc(IWindowHost* window, unsigned message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_TIMER && wParam == kInfoViewHeldTableTimer) {
        // The timer is killed before the rows are shown, so it fires once for each held snapshot;
        // a later held snapshot sets a new one.
        window->KillTimer(kInfoViewHeldTableTimer);
        ShowHeldRows();
    } else if (message == WM_COMMAND && LOWORD(wParam) == kInfoViewTableButton) {
        ShowTablePage(true);
    } else if (message == WM_COMMAND && LOWORD(wParam) == kInfoViewLogButton) {
        ShowTablePage(false);
    }
    // Every message, handled here or not, still reaches the base dialog's procedure.
    return CommonDlg::DialogProc(window, message, wParam, lParam);
}

void InfoViewDlg::ShowTablePage(bool table) {
    if (listView_ != nullptr) {
        listView_->SetVisible(table);
    }
    if (logList_ != nullptr) {
        logList_->SetVisible(!table);
    }
}

InfoViewDlg::Rows InfoViewDlg::TableRows(const DownloadInfoSnapshot& snapshot) {
    Rows rows;
    std::uint64_t totalSpeed = 0;
    for (const auto& [id, item] : snapshot.items) {
        // The rate is done as a percentage of end minus start: start 1000, end 5000 and current
        // 3000 give done 2000 and rate "50.00".
        const std::uint32_t done = item.current - item.start;
        char rate[64];
        std::snprintf(
            rate, sizeof rate, "%.2f",
            static_cast<double>(done) * 100.0 / (static_cast<double>(item.end) - item.start));
        rows.push_back({std::to_wstring(item.id), SizeText(item.start), SizeText(item.end),
                        SizeText(done), ToWide(rate), SizeText(item.speed) + L"/s",
                        StatusName(item.status), ToWide(item.url)});
        // Only running transfers add to the total; the others keep their rows but not their speed.
        if (item.status == E_Status_Runing) {
            totalSpeed += item.speed;
        }
    }
    // The summary row has just two cells, the label and the summed speed.
    rows.push_back({L"Total Speed:", SizeText(totalSpeed)});
    return rows;
}

void InfoViewDlg::UpdateTransfers(const DownloadInfoSnapshot* snapshot, std::uint32_t now) {
    IWindowSystem* system = GetWindowSystem();
    if (GetWindow() == nullptr || system == nullptr) {
        return;
    }
    // The difference is unsigned, so a wrapped tick count still gives the elapsed time:
    // lastUpdate_ 0xFFFFFF00 and now 0x100 give 512.
    const std::uint32_t since = now - lastUpdate_;
    // Within the second, a snapshot replaces any held one, and only the first held snapshot asks
    // for a timer, set for the rest of the second: since 300 gives a wait of 700.
    if (since < kRefreshPeriodMs) {
        if (snapshot == nullptr) {
            return;
        }
        std::lock_guard<std::mutex> lock(heldLock_);
        heldRows_ = TableRows(*snapshot);
        if (!heldTimerSet_) {
            heldTimerSet_ = true;
            // The timer is set through a post so that SetTimer runs on the UI thread.
            system->PostToUiThread([this, wait = kRefreshPeriodMs - since] {
                if (IWindowHost* window = GetWindow()) {
                    window->SetTimer(kInfoViewHeldTableTimer, wait);
                }
            });
        }
        return;
    }
    if (snapshot != nullptr) {
        {
            std::lock_guard<std::mutex> lock(heldLock_);
            // Any held snapshot is dropped because this newer one replaces it; a pending timer
            // then finds nothing to show and only clears heldTimerSet_.
            heldRows_.reset();
        }
        // The rows are built here on the calling thread and captured by value, so the posted task
        // shares nothing with later calls.
        system->PostToUiThread([this, rows = TableRows(*snapshot)] { ShowRows(rows); });
    }
    // The time moves on even for a null snapshot, which starts a new second without showing
    // anything.
    lastUpdate_ = now;
}

void InfoViewDlg::ShowRows(const Rows& rows) {
    if (GetWindow() == nullptr || listView_ == nullptr) {
        return;
    }
    // The table is rebuilt from scratch each time rather than updated row by row.
    listView_->DeleteAllRows();
    for (const auto& row : rows) {
        listView_->AppendRow(row);
    }
}

void InfoViewDlg::ShowHeldRows() {
    std::optional<Rows> rows;
    {
        std::lock_guard<std::mutex> lock(heldLock_);
        // The swap takes the held rows and leaves heldRows_ empty, so the rows are shown outside
        // the lock.
        rows.swap(heldRows_);
        // Cleared so that the next held snapshot sets a new timer.
        heldTimerSet_ = false;
    }
    if (rows) {
        ShowRows(*rows);
    }
}

void InfoViewDlg::AddLogLine(const char* text) {
    IWindowSystem* system = GetWindowSystem();
    if (text == nullptr || GetWindow() == nullptr || system == nullptr) {
        return;
    }
    // A message's own closing line breaks would show as an empty second line of its row.
    std::string line = text;
    // Trailing line breaks of either kind are stripped, so "done\r\n" becomes "done".
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    // The conversion to wide text happens on the calling thread, before posting.
    system->PostToUiThread([this, line = ToWide(line)] {
        if (GetWindow() != nullptr && logList_ != nullptr) {
            logList_->AppendLine(line);
        }
    });
}

}  // namespace norvik
