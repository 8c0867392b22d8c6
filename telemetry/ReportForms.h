#pragma once

#include <string>

#include "net/MultipartForm.h"

namespace norvik {

// The statistics post's limits: 20000 s in all, and an end for a service that accepts the
// connection but stays silent or answers without end, so the closing setup never hangs on it.
FormPostLimits StatisticsPostLimits();
// The crash upload's limits: no overall time-out, the same ends for a silent or endless peer.
FormPostLimits CrashUploadLimits();

// Multipart POST of the statistics report; response receives the body. libcurl's result.
int PostStatisticsForm(const std::string& url, const std::string& jsonData,
                       const std::string& appId, std::string& response,
                       const FormPostLimits& limits = StatisticsPostLimits());

// The parts of a crash upload; each file goes under its name (its own when empty), and only
// when it exists.
struct CrashForm {
    std::string jsonData;
    std::string appId;
    std::string appVersion;
    std::string dumpPath;
    std::string dumpName;
    std::string logPath;
    std::string logName;
};

// Multipart upload of a crash report; response receives the body. libcurl's result.
int UploadCrashForm(const std::string& url, const CrashForm& crash, std::string& response,
                    const FormPostLimits& limits = CrashUploadLimits());

}  // namespace norvik
