/*
 * Draws the setup window's current stage into off-screen pixel surfaces, copies them to the window
 * and rebuilds the accessible items on every paint. Paint takes one copy of the shared state and
 * picks a view from the stage, the download flag and whether the install button shows. The chosen
 * view paints and appends its items to viewItems_, which Paint then sorts and hands to the window.
 * The install view draws only when the frame thread's exchange holds a frame, while the other
 * views draw their page directly. The options view keeps its own surface sized to the client
 * height, and the other views share one design-sized surface.
 */
#include "ui/SetupPainter.h"

#include <cstdio>

#include "platform/TextCodec.h"
#include "platform/window/ColorRef.h"
#include "platform/window/DrawContext.h"
#include "platform/window/TextFormat.h"
#include "text/Localization.h"

namespace norvik {
namespace {

// Keys of the two items the painter describes itself, besides those the page's controls describe.
constexpr int kInstallProgressKey = -1002;
constexpr int kRetryMessageKey = -1003;

}  // namespace

SetupPainter::SetupPainter(CommonDlg& window, const SetupGeometry& geometry, SetupPage& page,
                           SetupAnimation& animation, DownloadView& downloadView,
                           SharedSetupState& state)
    : window_(window),
      geometry_(geometry),
      page_(page),
      animation_(animation),
      downloadView_(downloadView),
      state_(state) {}

void SetupPainter::Paint(std::uint32_t now) {
    // Serializes the paint thread and the UI thread, which paint into the same surfaces and the
    // same viewItems_.
    std::lock_guard<std::mutex> lock(paintLock_);
    // Before the page is built, or once the window is gone, nothing is drawn and the window keeps
    // the accessible items it already has.
    if (!page_.IsBuilt() || window_.GetWindow() == nullptr) {
        return;
    }
    // Rebuilt from empty on every paint, so items from the previous stage never linger.
    viewItems_.clear();
    // One copy serves the whole paint, so the branch chosen and the view drawn agree even if the
    // UI thread changes the state meanwhile.
    const SetupWindowState state = state_.Get();
    switch (state.eInstall) {
        case BeforeInstall:
            PaintOptions();
            break;
        case OnInstall:
            // The countdown is shown only at the options stage.
            page_.Ctrl().lblCountdown->SetVisible(false);
            if (state.downloadDone) {
                PaintInstall(state);
            } else if (page_.Ctrl().btnInstall->IsVisible()) {
                PaintRetry();
            } else {
                PaintDownload(now, state);
            }
            break;
        case RetryInstall:
            if (page_.Ctrl().btnInstall->IsVisible()) {
                PaintRetry();
            } else {
                PaintDownload(now, state);
            }
            break;
        case AfterInstall:
            PaintFinished();
            break;
        default:
            break;
    }
    // Views append items in drawing order, so the list is sorted into reading order before the
    // window gets it.
    SortInReadingOrder(viewItems_);
    window_.SetAccessibleItems(viewItems_);
}

void SetupPainter::AddControls() {
    const std::vector<AccessibleItem> controls = page_.Controls().Describe(window_.Focus());
    viewItems_.insert(viewItems_.end(), controls.begin(), controls.end());
}

void SetupPainter::DrawFocusRing(PixelSurface& picture, int clientHeight) {
    DrawContext dc(picture);
    window_.Focus().DrawRing(dc, geometry_.designWidth, clientHeight);
}

PixelSurface& SetupPainter::DesignPicture() {
    // Made on first use and then reused, at the geometry's scale, by every view except the options
    // view.
    if (!designPicture_) {
        designPicture_ = std::make_unique<PixelSurface>(geometry_.designWidth,
                                                        geometry_.designHeight, geometry_.scale);
    }
    return *designPicture_;
}

void SetupPainter::CopyDesignArea(const PixelSurface& picture) {
    // Only the top design-sized rectangle goes to the window, so rows below it, such as an open
    // options area, are left alone.
    window_.CopyToWindow(picture, {0, 0, geometry_.designWidth, geometry_.designHeight});
}

void SetupPainter::PaintOptions() {
    int clientWidth = 0;
    int clientHeight = 0;
    window_.GetClientSize(clientWidth, clientHeight);
    // A window with no client height gets nothing drawn and no items.
    if (clientHeight <= 0) {
        return;
    }
    // Remade only when the client height changes, for example when the options area opens and the
    // window grows by 175 design pixels; otherwise the surface is reused.
    if (!optionsPicture_ || optionsPicture_->Height() != clientHeight) {
        optionsPicture_ =
            std::make_unique<PixelSurface>(geometry_.designWidth, clientHeight, geometry_.scale);
    }
    page_.PaintOptionsView(*optionsPicture_, clientWidth, clientHeight);
    DrawFocusRing(*optionsPicture_, clientHeight);
    AddControls();
    // Only the areas the page lists for this height are copied, not the whole surface.
    for (const PixelRect& area : page_.OptionsViewAreas(clientHeight)) {
        window_.CopyToWindow(*optionsPicture_, area);
    }
}

void SetupPainter::PaintDownload(std::uint32_t now, const SetupWindowState& state) {
    PixelSurface& picture = DesignPicture();
    downloadView_.Paint(picture, page_.Fonts().message.get(), now, state);
    CopyDesignArea(picture);
    // The download view appends its own items; this view does not describe the page's controls.
    downloadView_.Describe(viewItems_);
}

// Shows the next frame the frame thread has handed over; until there is one, the window keeps
// its last picture.
void SetupPainter::PaintInstall(const SetupWindowState& state) {
    // The progress item is added whenever the mode shows a percentage, even when no new frame is
    // ready. For example, installPermille 537 gives value 53 and name "53%" over a box 100 pixels
    // wide around the centre, ending 20 pixels above the design bottom.
    if (state.animMode == AnimProgress) {
        AccessibleItem progress;
        progress.key = kInstallProgressKey;
        progress.role = AccessibleRole::ProgressBar;
        progress.value = state.installPermille / 10;
        progress.name = std::to_wstring(progress.value) + L"%";
        progress.rect = {geometry_.centreX - 50, geometry_.designHeight - 80,
                         geometry_.centreX + 50, geometry_.designHeight - 20};
        progress.live = true;
        viewItems_.push_back(progress);
    }
    AddControls();
    // The frame is laid into the design surface first, and the percentage and the controls are
    // drawn over it afresh each time.
    animation_.Exchange().Take([this, &state](const FramePixels& frame) {
        PixelSurface& picture = DesignPicture();
        frame.PutInto(picture);
        {
            // The inner scope ends the draw context before the surface is copied to the window.
            DrawContext dc(picture);
            if (state.animMode == AnimProgress) {
                char percent[16];
                // Uses the same integer division and the same rectangle as the progress item, so
                // the text drawn matches the text announced.
                std::snprintf(percent, sizeof percent, "%d%%", state.installPermille / 10);
                PixelRect area{geometry_.centreX - 50, geometry_.designHeight - 80,
                               geometry_.centreX + 50, geometry_.designHeight - 20};
                dc.DrawText(ToWide(percent), area, DT_SINGLELINE | DT_CENTER | DT_VCENTER,
                            page_.Fonts().percent.get(), RGB(255, 255, 255));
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
    // The ring is bounded by the design height, not the client height.
    DrawFocusRing(picture, geometry_.designHeight);
    CopyDesignArea(picture);
    // The retry view draws only its main and close buttons of the page's controls.
    for (const AccessibleItem& item : page_.Controls().Describe(window_.Focus())) {
        // Filters by key, so any other control the page describes is left out of this view's
        // items.
        if (item.key == kCmdInstall || item.key == kCmdClose) {
            viewItems_.push_back(item);
        }
    }
    // The failure text becomes an item of its own, spanning 30 pixels in from each side and 80 to
    // 160 pixels below the picture origin.
    AccessibleItem message;
    message.key = kRetryMessageKey;
    message.name = GetLangText(TXT_DOWNLOAD_FAILED);
    message.rect = {30, geometry_.picOriginY + 80, geometry_.designWidth - 30,
                    geometry_.picOriginY + 160};
    viewItems_.push_back(message);
}

void SetupPainter::PaintFinished() {
    int clientWidth = 0;
    int clientHeight = 0;
    window_.GetClientSize(clientWidth, clientHeight);
    PixelSurface& picture = DesignPicture();
    page_.PaintFinishedView(picture, clientWidth);
    DrawFocusRing(picture, geometry_.designHeight);
    CopyDesignArea(picture);
    AddControls();
}

}  // namespace norvik
