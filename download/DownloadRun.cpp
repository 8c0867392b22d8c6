/*
 * Copies the counters and the CDN fallback into the form the dispatch rules read, stamped with the
 * current tick.
 */
#include "download/DownloadRun.h"

#include "platform/MonotonicTick.h"

namespace norvik {

DispatchProgress DownloadRun::CurrentProgress() const {
    DispatchProgress progress;
    progress.total = total;
    progress.downloaded = downloaded;
    progress.targetTransfers = targetTransferCount;
    progress.cdnFallback = mirrors.CdnFallbackUrl();
    progress.now = CurrentTick();
    return progress;
}

}  // namespace norvik
