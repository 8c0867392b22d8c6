#include "ui/SetupPainter.h"

#include <cstdio>

#include "platform/TextCodec.h"
#include "platform/window/ColorRef.h"
#include "platform/window/DrawContext.h"
#include "platform/window/TextFormat.h"

namespace norvik {

SetupPainter::SetupPainter(CommonDlg& window, const SetupGeometry& geometry, SetupPage& page,
                           SetupAnimation& animation, DownloadView& downloadView,
                           SetupWindowState& state)
    : window_(window),
      geometry_(geometry),
      page_(page),
      animation_(animation),
      downloadView_(downloadView),
      state_(state) {}

void SetupPainter::Paint(std::uint32_t now) {
    std::lock_guard<std::mutex> lock(paintLock_);
    if (!page_.IsBuilt() || window_.GetWindow() == nullptr) {
        return;
    }
    switch (state_.eInstall.load()) {
        case BeforeInstall:
            PaintOptions();
            break;
        case OnInstall:
            page_.lblCountdown->SetVisible(false);
            if (state_.downloadDone) {
                PaintInstall();
            } else if (page_.btnInstall->IsVisible()) {
                PaintRetry();
            } else {
                PaintDownload(now);
            }
            break;
        case RetryInstall:
            if (page_.btnInstall->IsVisible()) {
                PaintRetry();
            } else {
                PaintDownload(now);
            }
            break;
        case AfterInstall:
            PaintFinished();
            break;
        default:
            break;
    }
}

PixelSurface& SetupPainter::DesignPicture() {
    if (!designPicture_) {
        designPicture_ = std::make_unique<PixelSurface>(geometry_.designWidth,
                                                        geometry_.designHeight, geometry_.scale);
    }
    return *designPicture_;
}

void SetupPainter::CopyDesignArea(const PixelSurface& picture) {
    window_.CopyToWindow(picture, {0, 0, geometry_.designWidth, geometry_.designHeight});
}

void SetupPainter::PaintOptions() {
    int clientWidth = 0;
    int clientHeight = 0;
    window_.GetClientSize(clientWidth, clientHeight);
    if (clientHeight <= 0) {
        return;
    }
    if (!optionsPicture_ || optionsPicture_->Height() != clientHeight) {
        optionsPicture_ =
            std::make_unique<PixelSurface>(geometry_.designWidth, clientHeight, geometry_.scale);
    }
    page_.PaintOptionsView(*optionsPicture_, clientWidth, clientHeight);
    for (const PixelRect& area : page_.OptionsViewAreas(clientHeight)) {
        window_.CopyToWindow(*optionsPicture_, area);
    }
}

void SetupPainter::PaintDownload(std::uint32_t now) {
    PixelSurface& picture = DesignPicture();
    downloadView_.Paint(picture, page_.MessageFont(), now);
    CopyDesignArea(picture);
}

// Shows the next frame the frame thread has handed over; until there is one, the window keeps
// its last picture.
void SetupPainter::PaintInstall() {
    animation_.Exchange().Take([this](const FramePixels& frame) {
        PixelSurface& picture = DesignPicture();
        frame.PutInto(picture);
        {
            DrawContext dc(picture);
            if (state_.animMode == AnimProgress) {
                char percent[16];
                std::snprintf(percent, sizeof percent, "%d%%", state_.installPermille / 10);
                PixelRect area{geometry_.centreX - 50, geometry_.designHeight - 80,
                               geometry_.centreX + 50, geometry_.designHeight - 20};
                dc.DrawText(ToWide(percent), area, DT_SINGLELINE | DT_CENTER | DT_VCENTER,
                            page_.PercentFont(), RGB(255, 255, 255));
            }
            page_.Controls().DrawAll(dc);
        }
        CopyDesignArea(picture);
    });
}

void SetupPainter::PaintRetry() {
    int clientWidth = 0;
    int clientHeight = 0;
    window_.GetClientSize(clientWidth, clientHeight);
    PixelSurface& picture = DesignPicture();
    page_.PaintRetryView(picture, clientWidth);
    CopyDesignArea(picture);
}

void SetupPainter::PaintFinished() {
    int clientWidth = 0;
    int clientHeight = 0;
    window_.GetClientSize(clientWidth, clientHeight);
    PixelSurface& picture = DesignPicture();
    page_.PaintFinishedView(picture, clientWidth);
    CopyDesignArea(picture);
}

}  // namespace norvik
