#include "ui/DownloadView.h"

#include <cstdio>

#include "platform/TextCodec.h"
#include "platform/window/ColorRef.h"
#include "platform/window/DrawContext.h"
#include "platform/window/TextFormat.h"
#include "text/FormatSize.h"
#include "text/Localization.h"
#include "ui/RingFrame.h"

namespace norvik {
namespace {

constexpr COLORREF kLineColour = RGB(25, 140, 229);
constexpr unsigned kLineFormat = DT_SINGLELINE | DT_VCENTER;

}  // namespace

DownloadView::DownloadView(const SetupGeometry& geometry, const SetupPictures& pictures,
                           SetupWindowState& state)
    : geometry_(geometry),
      pictures_(pictures),
      state_(state),
      ringFrame_(geometry.designWidth, geometry.designHeight, 0x00FFFFFF, geometry.scale) {}

void DownloadView::Paint(PixelSurface& picture, const TextFont* font, std::uint32_t now) {
    RenderRingFrame(ringFrame_, pictures_.start, pictures_.ring, geometry_, state_.downloadPercent);
    ringFrame_.PutInto(picture);

    DownloadInfoSnapshot snapshot;
    if (links_.takeSnapshot && links_.takeSnapshot(snapshot) && links_.showTransfers) {
        links_.showTransfers(snapshot);
    }
    std::uint32_t itemSpeed = 0;
    for (const auto& [id, item] : snapshot.items) {
        if (item.status == E_Status_Runing) {
            itemSpeed += item.speed;
        }
    }
    const std::uint32_t total = snapshot.total;
    const std::uint32_t downloaded = snapshot.downloaded;
    const std::uint32_t speed = MeasureSpeed(downloaded, now);
    const std::uint32_t average = AverageSpeed(downloaded, now);

    DrawContext dc(picture);
    const int top = geometry_.designHeight - 47;
    int shownPercent = 0;
    if (downloaded > 0 && downloaded < total) {
        PixelRect speedLine{20, top, 120, top + 20};
        dc.DrawText(ToWide(FormatSize(speed) + "/s"), speedLine, kLineFormat | DT_LEFT, font,
                    kLineColour);
        const double percent = static_cast<double>(downloaded) * 100.0 / total;
        char percentText[32];
        std::snprintf(percentText, sizeof percentText, "%.0f%s", percent, "%");
        PixelRect percentLine{502, top, 602, top + 20};
        dc.DrawText(ToWide(percentText), percentLine, kLineFormat | DT_RIGHT, font, kLineColour);
        shownPercent = static_cast<int>(percent);
        PixelRect status{161, top, 461, top + 20};
        dc.DrawText(GetLangText(TXT_DOWNLOADING_SETUP), status, kLineFormat | DT_CENTER, font,
                    kLineColour);
    } else {
        PixelRect status{40, top, 582, top + 20};
        dc.DrawText(GetLangText(total != 0 ? TXT_CHECKING_DATA : TXT_GATHERING_INFO), status,
                    kLineFormat | DT_CENTER, font, kLineColour);
    }
    if (links_.reportProgress) {
        links_.reportProgress(shownPercent, static_cast<int>(itemSpeed), static_cast<int>(average),
                              state_.usedCdn);
    }
}

std::uint32_t DownloadView::MeasureSpeed(std::uint32_t downloaded, std::uint32_t now) {
    const std::uint32_t elapsed = now - lastTick_;
    if ((elapsed > 1000 || speed_ == 0) && elapsed > 0) {
        // A new download starts from fewer bytes than the last one ended with.
        const double bytes = downloaded >= lastBytes_ ? downloaded - lastBytes_ : 0.0;
        speed_ = static_cast<std::uint32_t>(bytes / (elapsed / 1000.0));
        lastBytes_ = downloaded;
        lastTick_ = now;
    }
    return speed_;
}

std::uint32_t DownloadView::AverageSpeed(std::uint32_t downloaded, std::uint32_t now) const {
    const double seconds = now / 1000.0 - state_.downloadStartTick / 1000.0;
    return seconds > 0 ? static_cast<std::uint32_t>(downloaded / seconds) : 0;
}

}  // namespace norvik
