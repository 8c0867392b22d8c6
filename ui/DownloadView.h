#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "download/DownloadItem.h"
#include "platform/window/AccessibleItem.h"
#include "platform/window/PixelSurface.h"
#include "platform/window/TextFont.h"
#include "ui/FramePixels.h"
#include "ui/SetupGeometry.h"
#include "ui/SetupPictures.h"
#include "ui/SetupWindowState.h"

namespace norvik {

// Where the download view takes its figures and to whom it tells them.
struct DownloadViewLinks {
    // A copy of the running download's counters and transfers; false when there is none.
    std::function<bool(DownloadInfoSnapshot&)> takeSnapshot;
    // The transfers, for the download info view.
    std::function<void(const DownloadInfoSnapshot&)> showTransfers;
    // The shown percentage, the running transfers' speed, the average speed (bytes per second)
    // and whether the CDN mirror is used, for the statistics.
    std::function<void(int percent, int speed, int averageSpeed, bool usedCdn)> reportProgress;
    // Whether the running download uses the CDN mirror.
    std::function<bool()> usesCdn;
};

// The working page while the setup file downloads: the ring sweep of the download percentage
// and, below it, the speed, the percentage and a status line. Paint thread only.
class DownloadView {
  public:
    DownloadView(const SetupGeometry& geometry, const SetupPictures& pictures);

    void SetLinks(DownloadViewLinks links) { links_ = std::move(links); }
    // Paints the view of state into picture (design size, the geometry's scale) at the
    // millisecond tick now, in font.
    void Paint(PixelSurface& picture, const TextFont* font, std::uint32_t now,
               const SetupWindowState& state);
    // What the last paint showed, for assistive technology: a progress bar named by the status
    // line with the shown percentage, and the speed while it shows.
    void Describe(std::vector<AccessibleItem>& items) const;

  private:
    // The speed shown, measured over at least a second.
    std::uint32_t MeasureSpeed(std::uint32_t downloaded, std::uint32_t now);
    static std::uint32_t AverageSpeed(std::uint32_t downloaded, std::uint32_t now,
                                      std::uint32_t startTick);

    SetupGeometry geometry_;
    const SetupPictures& pictures_;
    DownloadViewLinks links_;
    FramePixels ringFrame_;
    std::uint32_t speed_ = 0;
    std::uint32_t lastBytes_ = 0;
    std::uint32_t lastTick_ = 0;
    AccessibleItem shownProgress_;
    AccessibleItem shownSpeed_;
};

}  // namespace norvik
