#pragma once

#include <cstdint>
#include <memory>
#include <thread>

#include "platform/window/WindowHost.h"
#include "ui/CWndShadow.h"
#include "ui/CommonDlg.h"
#include "ui/DownloadView.h"
#include "ui/SetupAnimation.h"
#include "ui/SetupGeometry.h"
#include "ui/SetupPage.h"
#include "ui/SetupPainter.h"
#include "ui/SetupPictures.h"
#include "ui/SetupWindowState.h"
#include "ui/UiThreadPoster.h"

namespace norvik {

// What the setup window shows: its pictures, page and controls, the download view, the frame
// animation, the painter with its paint thread, and the drop shadow. It draws from the shared
// state and decides nothing.
class SetupScreen {
  public:
    SetupScreen(CommonDlg& owner, SharedSetupState& state);
    // Waits for the paint and frame threads (the state's closing flag must be set).
    ~SetupScreen();
    SetupScreen(const SetupScreen&) = delete;
    SetupScreen& operator=(const SetupScreen&) = delete;

    // Loads the pictures and fonts and builds the page on window with facts; the download view
    // reports through links. UI thread, once.
    void Build(IWindowHost& window, const SetupPageFacts& facts, DownloadViewLinks links);
    bool IsBuilt() const { return page_ && page_->IsBuilt(); }
    // The page; only after Build.
    SetupPage& Page() { return *page_; }
    SharedSetupState& State() { return state_; }

    // Shows the controls of a layout variant (0 … 3). UI thread; nothing before Build.
    void UpdateCtrlStatus(int variant);
    // Opens the options area (the window 175 pixels taller) or closes it. UI thread.
    void ShowOptionsArea(bool shown);
    // Draws the view of the current stage.
    void Paint(std::uint32_t now);
    // Starts the paint thread: a redraw every 10 ms while an install runs, else every 50 ms,
    // until the window closes.
    void StartPainting();
    // Starts the frame thread (once; later calls do nothing).
    void StartAnimation();
    bool IsAnimationStarted() const { return animation_ && animation_->IsStarted(); }
    // Waits for the paint and frame threads, which end once the window is closing.
    void JoinThreads();

    // Gives the window its drop shadow (once; later calls do nothing).
    void AttachShadow(IWindowHost* window) { shadow_.AttachShadow(window); }
    // Runs work on the UI thread unless the screen is gone by then; any thread.
    void OnUiThread(std::function<void()> work) const { poster_.Post(std::move(work)); }

    // Lets the drop shadow follow one message of the window.
    void FollowShadow(IWindowHost* window, unsigned message, WPARAM wParam, LPARAM lParam);

  private:
    void SetWindowHeight(int designHeight);

    CommonDlg& owner_;
    SharedSetupState& state_;
    SetupPictures pictures_;
    SetupGeometry geometry_;
    std::unique_ptr<SetupPage> page_;
    std::unique_ptr<SetupAnimation> animation_;
    std::unique_ptr<DownloadView> downloadView_;
    std::unique_ptr<SetupPainter> painter_;
    CWndShadow shadow_;
    std::thread paintThread_;
    UiThreadPoster poster_;  // last: dropped first, before what its work refers to
};

}  // namespace norvik
