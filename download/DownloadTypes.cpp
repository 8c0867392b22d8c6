/*
 * Maps a download result code to its enumerator name for reports.
 */
#include "download/DownloadTypes.h"

namespace norvik {

std::string DownloadErrorName(int code) {
    // Entry N must stay the name of code N, so a new code goes at the end of both the enum and
    // this table.
    static const char* const kNames[] = {
        "NoError",
        "NoNeedDownload",
        "NeedUpdateDownload",
        "ConfigDownloadError",
        "ConfigLoadError",
        "ConfigLoadVersionError",
        "ConfigLoadFileSizeError",
        "ConfigLoadUrlSizeError",
        "ConfigLoadUrlError",
        "ConfigLoadHashSizeError",
        "ConfigLoadHashError",
        "DownloadCheckUrlError",
        "DownloadMallocError",
        "DownloadUrlCountError",
        "DownloadExeError",
        "DispatchSuccessError",
        "DispatchFailError",
        "DispatchTimeoutError",
        "RepairSuccessError",
        "RepairFailError",
        "RepairTimeoutError",
        "CheckHashError",
    };
    // The bound comes from the table's length; out-of-range codes such as -1 or 22 come back as
    // their decimal text.
    if (code >= 0 && code < static_cast<int>(sizeof(kNames) / sizeof(kNames[0]))) {
        return kNames[code];
    }
    return std::to_string(code);
}

}  // namespace norvik
