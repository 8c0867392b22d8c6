#pragma once

#include <memory>

#include "setup/ProductVersion.h"
#include "setup/RunStatistics.h"
#include "setup/SetupFacts.h"
#include "setup/SetupHooks.h"
#include "setup/WindowInstall.h"
#include "telemetry/StatisticsTypes.h"
#include "ui/CommonDlg.h"
#include "ui/SetupScreen.h"
#include "ui/SetupWindowState.h"

namespace norvik {

// The setup's one window and its controller: the wizard's stage and its changes, the commands of
// the page's controls, the auto-install countdown, the checks before an install and the close
// rules. What it shows is the screen's; the install runs without it and reports through
// WindowInstall. Everything here runs on the UI thread.
class SetupDlg : public CommonDlg {
  public:
    explicit SetupDlg(SetupHooks hooks = SetupHooks());
    // Stops the window's threads and waits for them.
    ~SetupDlg() override;
    // Once the window has closed: waits for the threads that end with it (paint, frames, version
    // text) and lets the install and start-report threads run on by themselves while the
    // process ends.
    void ReleaseThreads();

    int OnInitDialog(IWindowHost* window) override;
    int OnMessage(unsigned message, WPARAM wParam, LPARAM lParam) override;
    int OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;
    void OnCreate() override;
    // Every close request: asks first while a download or an unpack runs; then hides the
    // window, sends the close report, waits and ends the dialog. Returns 0.
    virtual int OnClose();
    // The final statistics report with the close record, up to 10 attempts. Returns 0.
    virtual int SendCloseReport();

    // The main button (or the countdown's end): starts an install, ignores a click while one
    // runs, and on the finished page launches the product and closes.
    void OnBtnInstall();
    // Word size, system version, program folder and free space; a refusal shows its box.
    bool CheckInstallTarget();
    void OnCountdownTick();
    // Opens or closes the options area; opening stops the countdown for good.
    void ToggleCustomOptions();
    void OnBtnClose();
    // Lets the user pick the program folder.
    void OnBtnBrower();
    // Shows the controls of a layout variant (0 … 3).
    void UpdateCtrlStatus(int variant);
    // Starts one install attempt (download, then unpack and registration) on a new install
    // thread.
    void DoInstall();

    // Lets the drop shadow follow one message of the window (the main dialog procedure).
    void FollowShadow(IWindowHost* window, unsigned message, WPARAM wParam, LPARAM lParam);
    // What the window shows: its page, and the state it is drawn from.
    SetupScreen& Screen() { return screen_; }

  private:
    SetupHooks hooks_;
    SharedSetupState state_;
    SetupScreen screen_;
    SetupFacts facts_;
    RunStatistics statistics_;
    ProductVersion version_;
    // Declared after the screen and the state it reports to, so it goes first.
    std::unique_ptr<WindowInstall> install_;
    CloseRecord close_;
    int countdown_ = 30;
    bool askingToClose_ = false;
};

}  // namespace norvik
