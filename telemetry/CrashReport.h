#pragma once

#include <string>

namespace norvik {

// The crash report's JSON: version, the first MAC text (empty without one), the UI language,
// uuid, app id and the status "crash", compact and in that order.
std::string CrashReportJson(const std::string& uuid, const std::string& appId);

// Uploads a crash: the JSON, the app id, today's date as the version, and the dump and the log
// as "<uuid>.dmp" and "<uuid>.log", each only when it exists. False at once when url, appId
// or dumpPath is empty; an empty uuid becomes "0000". Whether the transfer succeeded (the
// answer is not examined); never retried.
bool UploadCrashReport(const std::string& url, const std::string& appId,
                       const std::string& dumpPath, const std::string& logPath, std::string uuid);

}  // namespace norvik
