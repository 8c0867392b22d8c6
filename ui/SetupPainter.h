#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "platform/window/PixelSurface.h"
#include "ui/CommonDlg.h"
#include "ui/DownloadView.h"
#include "ui/SetupAnimation.h"
#include "ui/SetupGeometry.h"
#include "ui/SetupPage.h"
#include "ui/SetupWindowState.h"

namespace norvik {

// Paints the setup window's view of the current stage: the options page, the download view, the
// install animation, the retry page or the finished page. Called by the paint thread and, on a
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
};

}  // namespace norvik
