/*
 * Builds and runs the setup window's screen. Build makes the pictures, geometry, page, animation,
 * download view and painter in dependency order on the UI thread. StartPainting runs a loop that
 * repaints until the shared state reports closing. The frame animation reports its still frames
 * back through the UI-thread poster. JoinThreads, which the destructor also runs, waits for the
 * paint thread and then the frame thread.
 */
#include "ui/SetupScreen.h"

#include <chrono>

#include "platform/MonotonicTick.h"

namespace norvik {
namespace {

// Window size in design pixels, before scaling; the options area adds 175 rows, giving a height of
// 580.
constexpr int kDesignWidth = 622;
constexpr int kDesignHeight = 405;
constexpr int kOptionsAreaHeight = 175;
// Pause between paints while the stage is OnInstall, and at every other stage.
constexpr int kWorkingPaintMs = 10;
constexpr int kIdlePaintMs = 50;

}  // namespace

SetupScreen::SetupScreen(CommonDlg& owner, SharedSetupState& state)
    : owner_(owner), state_(state) {}

SetupScreen::~SetupScreen() {
    JoinThreads();
}

void SetupScreen::Build(IWindowHost& window, const SetupPageFacts& facts, DownloadViewLinks links) {
    // A doubled screen gets the doubled pictures and frames.
    pictures_.Load(window.ScaleFactor());
    // The geometry needs the start picture's size, so the pictures must load first.
    geometry_ = MakeSetupGeometry(kDesignWidth, kDesignHeight, pictures_.start.Width(),
                                  pictures_.start.Height(), window.ScaleFactor());
    page_ = std::make_unique<SetupPage>(owner_, geometry_, pictures_, state_);
    page_->MakeFonts(owner_.GetDpi());
    // The frame thread hides the page for each still frame through the UI thread.
    animation_ = std::make_unique<SetupAnimation>(geometry_, pictures_, state_, [this] {
        OnUiThread([this] { UpdateCtrlStatus(kLayoutWorking); });
    });
    downloadView_ = std::make_unique<DownloadView>(geometry_, pictures_);
    downloadView_->SetLinks(std::move(links));
    // The painter copies the geometry and keeps references to the page, animation and download
    // view, so it is made after all of them.
    painter_ = std::make_unique<SetupPainter>(owner_, geometry_, *page_, *animation_,
                                              *downloadView_, state_);
    page_->BuildPage(window, facts);
}

void SetupScreen::UpdateCtrlStatus(int variant) {
    if (page_) {
        page_->UpdateCtrlStatus(variant);
    }
}

void SetupScreen::ShowOptionsArea(bool shown) {
    // The window is resized before the page opens or closes its area; Build must have run first.
    SetWindowHeight(shown ? kDesignHeight + kOptionsAreaHeight : kDesignHeight);
    page_->ShowOptionsArea(shown);
}

void SetupScreen::SetWindowHeight(int designHeight) {
    IWindowHost* window = owner_.GetWindow();
    if (window == nullptr) {
        return;
    }
    const PixelRect rect = window->GetWindowRect();
    // The design height is scaled for the window; left, top and width stay the same, and nothing
    // moves when the height already matches.
    const int height = owner_.Scale(designHeight);
    if (rect.Height() != height) {
        window->MoveWindow(rect.left, rect.top, rect.Width(), height);
    }
}

void SetupScreen::Paint(std::uint32_t now) {
    if (painter_) {
        painter_->Paint(now);
    }
}

void SetupScreen::StartPainting() {
    paintThread_ = std::thread([this] {
        // Closing is checked once per round, so after SetClosing the thread ends within one paint
        // plus one pause.
        while (!state_.Closing()) {
            Paint(CurrentTick());
            // The stage is read again after painting, so the pause follows the current stage: 10
            // ms while OnInstall, 50 ms otherwise.
            const bool working = state_.Get().eInstall == OnInstall;
            std::this_thread::sleep_for(
                std::chrono::milliseconds(working ? kWorkingPaintMs : kIdlePaintMs));
        }
    });
}

void SetupScreen::StartAnimation() {
    if (animation_) {
        animation_->Start();
    }
}

void SetupScreen::JoinThreads() {
    // The paint thread first, then the frame thread; both end only once the closing flag is set.
    if (paintThread_.joinable()) {
        paintThread_.join();
    }
    if (animation_) {
        animation_->Join();
    }
}

void SetupScreen::FollowShadow(IWindowHost* window, unsigned message, WPARAM wParam,
                               LPARAM lParam) {
    shadow_.AttachShadow(window);
    shadow_.ParentMessage(window, message, wParam, lParam);
}

}  // namespace norvik
