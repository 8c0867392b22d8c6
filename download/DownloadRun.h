#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "download/DownloadCfg.h"
#include "download/DownloadNotifier.h"
#include "download/DownloadTypes.h"
#include "download/MirrorSelector.h"
#include "download/RangeTable.h"
#include "download/TargetFile.h"
#include "download/TransferShare.h"
#include "platform/SharedText.h"

namespace norvik {

// What a download reports once it has ended; pollers read it without the lock.
struct DownloadResults {
    std::atomic<DownloadState> state{DownloadIdle};
    std::atomic<DownloadErrorCode> errorCode{NoError};
    SharedText failUrl;    // set by the dispatcher when a transfer it cannot hand on ends it
    SharedText repairUrl;  // set by every block repair
    std::atomic<int> lastCurlCode{0};
};

// What the parts and threads of one download share: the download lock and everything it guards,
// and the flags and results that pollers read without it.
struct DownloadRun {
    // Guards the target, the item table, the counters, the mirror lists and the queued
    // notifications.
    mutable std::mutex lock;
    // Set when a manifest is taken on; cleared when the download ends, by whichever thread ends
    // it, which then wakes `runningEnded`.
    std::atomic<bool> running{false};
    std::condition_variable runningEnded;
    // Set by Stop: no transfer starts any more and nothing is reported.
    std::atomic<bool> stopped{false};
    DownloadResults results;
    SharedText proxy;

    // Set by BeginDownload.
    DownloadCfg manifest;
    std::uint32_t total = 0;
    // Bytes written so far, capped at total.
    std::uint32_t downloaded = 0;
    int targetTransferCount = 0;
    // A digest check has asked for a repair.
    bool repairMode = false;
    // A digest check failed in bytes no block digest covers.
    bool digestMismatch = false;

    RangeTable ranges;
    TargetFile target;
    MirrorSelector mirrors{lock};
    DownloadNotifier notifier{lock};
    // Outlives every transfer: the parts that run transfers are declared after the run.
    TransferShare share;

    // The counters and the CDN fallback the dispatch rules work from. Call with the lock held.
    DispatchProgress CurrentProgress() const;
};

}  // namespace norvik
