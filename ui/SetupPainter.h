#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/window/PixelSurface.h"
#include "ui/CommonDlg.h"
#include "ui/DownloadView.h"
#include "ui/SetupAnimation.h"
#include "ui/SetupGeometry.h"
#include "ui/SetupPage.h"
#include "ui/SetupWindowState.h"

namespace norvik {

// Paints the setup window's view of the current stage: the options page, the download view, the
// install animation, the retry page or the finished page, with the focus ring; then tells the
// window what the view shows, for assistive technology. Called by the paint thread and, on a
// paint request, by the UI thread; one paint runs at a time.
class SetupPainter {
  public:
    // Everything given must outlive the painter.
    SetupPainter(CommonDlg& window, const SetupGeometry& geometry, SetupPage& page,
                 SetupAnimation& animation, DownloadView& downloadView, SharedSetupState& state);

    // Paints onto the window at the millisecond tick now; nothing once the window is gone.
    void Paint(std::uint32_t now);

  private:
    void PaintOptions();
    void PaintDownload(std::uint32_t now, const SetupWindowState& state);
    void PaintInstall(const SetupWindowState& state);
    void PaintRetry();
    void PaintFinished();
    void CopyDesignArea(const PixelSurface& picture);
    void DrawFocusRing(PixelSurface& picture, int clientHeight);
    // Adds what the page's controls show to the view's accessible items.
    void AddControls();
    PixelSurface& DesignPicture();

    CommonDlg& window_;
    const SetupGeometry geometry_;
    SetupPage& page_;
    SetupAnimation& animation_;
    DownloadView& downloadView_;
    SharedSetupState& state_;
    std::mutex paintLock_;
    std::unique_ptr<PixelSurface> designPicture_;   // design width × design height
    std::unique_ptr<PixelSurface> optionsPicture_;  // design width × the client height
    std::vector<AccessibleItem> viewItems_;         // what the view shows besides the controls
};

}  // namespace norvik
