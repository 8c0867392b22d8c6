/*
 * Paints the download page and keeps what it painted for assistive technology. Paint draws the
 * ring sweep from the window state's percentage and takes a snapshot of the download through the
 * links. It then draws the speed, percentage and status lines from the snapshot's counters and
 * reports the figures through the links. Describe later hands out the accessible items that Paint
 * filled in. The shown speed is kept between paints; while it is nonzero, it is recomputed only
 * after more than a second has passed.
 */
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
constexpr int kProgressKey = -1000;
constexpr int kSpeedKey = -1001;

}  // namespace

DownloadView::DownloadView(const SetupGeometry& geometry, const SetupPictures& pictures)
    : geometry_(geometry),
      pictures_(pictures),
      ringFrame_(geometry.designWidth, geometry.designHeight, 0x00FFFFFF, geometry.scale) {
    shownProgress_.key = kProgressKey;
    shownProgress_.role = AccessibleRole::ProgressBar;
    shownProgress_.live = true;
    shownSpeed_.key = kSpeedKey;
}

void DownloadView::Paint(PixelSurface& picture, const TextFont* font, std::uint32_t now,
                         const SetupWindowState& state) {
    RenderRingFrame(ringFrame_, pictures_.start, pictures_.ring, geometry_, state.downloadPercent);
    ringFrame_.PutInto(picture);

    DownloadInfoSnapshot snapshot;
    // Transfers are shown only when a snapshot was actually taken; without one, the figures below
    // come from a default-constructed snapshot.
    if (links_.takeSnapshot && links_.takeSnapshot(snapshot) && links_.showTransfers) {
        links_.showTransfers(snapshot);
    }
    std::uint32_t itemSpeed = 0;
    for (const auto& [id, item] : snapshot.items) {
        // Only running transfers count toward the speed reported to the statistics; the drawn
        // speed is measured from the downloaded total instead.
        if (item.status == E_Status_Runing) {
            itemSpeed += item.speed;
        }
    }
    const std::uint32_t total = snapshot.total;
    const std::uint32_t downloaded = snapshot.downloaded;
    const std::uint32_t speed = MeasureSpeed(downloaded, now);
    const std::uint32_t average = AverageSpeed(downloaded, now, state.downloadStartTick);

    DrawContext dc(picture);
    const int top = geometry_.designHeight - 47;
    int shownPercent = 0;
    shownSpeed_.name.clear();
    // The lines show only while bytes are in flight, and downloaded < total also guarantees that
    // total is nonzero for the division. E.g. 250 of 1000 bytes gives 25, drawn as "25%" and
    // reported as 25.
    if (downloaded > 0 && downloaded < total) {
        PixelRect speedLine{20, top, 120, top + 20};
        shownSpeed_.name = ToWide(FormatSize(speed) + "/s");
        shownSpeed_.rect = speedLine;
        dc.DrawText(shownSpeed_.name, speedLine, kLineFormat | DT_LEFT, font, kLineColour);
        const double percent = static_cast<double>(downloaded) * 100.0 / total;
        char percentText[32];
        std::snprintf(percentText, sizeof percentText, "%.0f%s", percent, "%");
        PixelRect percentLine{502, top, 602, top + 20};
        dc.DrawText(ToWide(percentText), percentLine, kLineFormat | DT_RIGHT, font, kLineColour);
        shownPercent = static_cast<int>(percent);
        PixelRect status{161, top, 461, top + 20};
        shownProgress_.name = GetLangText(TXT_DOWNLOADING_SETUP);
        dc.DrawText(shownProgress_.name, status, kLineFormat | DT_CENTER, font, kLineColour);
    } else {
        PixelRect status{40, top, 582, top + 20};
        shownProgress_.name = GetLangText(total != 0 ? TXT_CHECKING_DATA : TXT_GATHERING_INFO);
        dc.DrawText(shownProgress_.name, status, kLineFormat | DT_CENTER, font, kLineColour);
    }
    shownProgress_.value = shownPercent;
    shownProgress_.rect = {20, top, 602, top + 20};
    // usesCdn is asked only when it is set; a missing one reports false.
    if (links_.reportProgress) {
        links_.reportProgress(shownPercent, static_cast<int>(itemSpeed), static_cast<int>(average),
                              links_.usesCdn && links_.usesCdn());
    }
}

void DownloadView::Describe(std::vector<AccessibleItem>& items) const {
    // Before the first paint nothing is described.
    if (shownProgress_.name.empty()) {
        return;
    }
    items.push_back(shownProgress_);
    if (!shownSpeed_.name.empty()) {
        items.push_back(shownSpeed_);
    }
}

std::uint32_t DownloadView::MeasureSpeed(std::uint32_t downloaded, std::uint32_t now) {
    // Unsigned subtraction keeps elapsed correct across a wrap of the tick counter.
    const std::uint32_t elapsed = now - lastTick_;
    // A zero speed is remeasured on every paint once any time has passed, so the first figure
    // appears without waiting a second. E.g. 1,500,000 more bytes over 1500 ms give 1,000,000
    // bytes per second.
    if ((elapsed > 1000 || speed_ == 0) && elapsed > 0) {
        // A new download starts from fewer bytes than the last one ended with.
        const double bytes = downloaded >= lastBytes_ ? downloaded - lastBytes_ : 0.0;
        speed_ = static_cast<std::uint32_t>(bytes / (elapsed / 1000.0));
        lastBytes_ = downloaded;
        lastTick_ = now;
    }
    return speed_;
}

std::uint32_t DownloadView::AverageSpeed(std::uint32_t downloaded, std::uint32_t now,
                                         std::uint32_t startTick) {
    // Each tick is turned into seconds before subtracting; a start at or after now gives 0. E.g.
    // 3,000,000 bytes over 4 seconds average 750,000 per second.
    const double seconds = now / 1000.0 - startTick / 1000.0;
    return seconds > 0 ? static_cast<std::uint32_t>(downloaded / seconds) : 0;
}

}  // namespace norvik
