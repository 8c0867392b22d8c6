#pragma once

#include <functional>
#include <string>

namespace norvik {

// The downloader's result code; its name is sent in reports.
enum DownloadErrorCode {
    NoError = 0,
    NoNeedDownload = 1,
    NeedUpdateDownload = 2,
    ConfigDownloadError = 3,
    ConfigLoadError = 4,
    ConfigLoadVersionError = 5,
    ConfigLoadFileSizeError = 6,
    ConfigLoadUrlSizeError = 7,
    ConfigLoadUrlError = 8,
    ConfigLoadHashSizeError = 9,
    ConfigLoadHashError = 10,
    DownloadCheckUrlError = 11,
    DownloadMallocError = 12,
    DownloadUrlCountError = 13,
    DownloadExeError = 14,
    DispatchSuccessError = 15,
    DispatchFailError = 16,
    DispatchTimeoutError = 17,
    RepairSuccessError = 18,
    RepairFailError = 19,
    RepairTimeoutError = 20,
    CheckHashError = 21,
};

// The name of a code ("ConfigLoadUrlError"); any other value as its decimal text.
std::string DownloadErrorName(int code);

// Where a download stands; only DownloadFinished is success.
enum DownloadState {
    DownloadIdle = 0,
    DownloadConfigRefused = 3,
    DownloadFailed = 4,
    DownloadFinished = 5,
};

// Notification kinds of the download callback (kind, a, b).
enum DownloadNotification {
    NotifyProgress = 3,   // downloaded, total
    NotifyFailed = 4,     // downloaded, total; 0, 0 for manifest and start failures
    NotifyFinished = 5,   // downloaded, total; 0, 1 when nothing had to be transferred
    NotifyItemEnded = 7,  // item id, 0 (the item itself, which cannot travel in an int)
};

// Receives (kind, a, b); the result is ignored. Called with no lock held (see IDownloader).
using DownloadCallback = std::function<int(int kind, int a, int b)>;

}  // namespace norvik
