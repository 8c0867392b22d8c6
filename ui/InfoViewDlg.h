#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "download/DownloadItem.h"
#include "platform/window/ChildControls.h"
#include "ui/CommonDlg.h"

namespace norvik {

// Command ids of the info view's two page buttons.
inline constexpr int kInfoViewTableButton = 1006;
inline constexpr int kInfoViewLogButton = 1007;
// The timer that shows a snapshot held back by the once-a-second limit.
inline constexpr int kInfoViewHeldTableTimer = 1;

// The testers' download info view: a plain window with a table of the download's transfers and
// a page of every install log line, switched by the "Info" and "Log" buttons. Its entry points
// may be called from any thread; the lists change only on the UI thread.
class InfoViewDlg : public CommonDlg {
  public:
    InfoViewDlg();

    int OnInitDialog(IWindowHost* window) override;
    int DialogProc(IWindowHost* window, unsigned message, WPARAM wParam, LPARAM lParam) override;

    // Refreshes the table from the snapshot, at most once a second (null: only the time moves).
    // A snapshot within the second is held back and shown when the second is over, unless a
    // later one replaces it: the table always ends with the last snapshot given, the download's
    // final statuses. Nothing while the window does not exist.
    void UpdateTransfers(const DownloadInfoSnapshot* snapshot, std::uint32_t now);
    // Appends one log line (without its closing line breaks) to the log page; nothing while the
    // window does not exist.
    void AddLogLine(const char* text);

  private:
    using Rows = std::vector<std::vector<std::wstring>>;
    static Rows TableRows(const DownloadInfoSnapshot& snapshot);
    void ShowTablePage(bool table);
    void ShowRows(const Rows& rows);
    void ShowHeldRows();

    ITableView* listView_ = nullptr;  // UI thread only
    ILineList* logList_ = nullptr;    // UI thread only
    std::uint32_t lastUpdate_ = 0;    // the paint thread only
    std::mutex heldLock_;
    std::optional<Rows> heldRows_;  // under heldLock_
    bool heldTimerSet_ = false;     // under heldLock_
};

}  // namespace norvik
