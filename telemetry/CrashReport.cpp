/*
 * Builds the crash report's JSON and uploads it with the dump and log as one form to the crash
 * service.
 */
#include "telemetry/CrashReport.h"

#include <cstdio>
#include <ctime>
#include <vector>

#include "system/NetworkIdentity.h"
#include "telemetry/ReportForms.h"
#include "telemetry/ReportJson.h"
#include "text/Localization.h"

namespace norvik {
namespace {

// "%d%02d%02d" of today's local date.
std::string TodayText() {
    // tm_year counts from 1900 and tm_mon from 0, hence the offsets; the date is local time, not
    // UTC.
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::snprintf(text, sizeof(text), "%d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday);
    return text;
}

}  // namespace

std::string CrashReportJson(const std::string& uuid, const std::string& appId) {
    const std::vector<std::string> macs = GetMacList();
    ReportObject report;
    report["version"] = kReportVersion;
    // The first adapter address stands for the user; none gives an empty id.
    report["user_id"] = macs.empty() ? std::string() : macs.front();
    report["language"] = GetLanguageName();
    report["uuid"] = uuid;
    report["app_id"] = appId;
    report["install_status"] = "crash";
    return WriteReport(report);
}

bool UploadCrashReport(const std::string& url, const std::string& appId,
                       const std::string& dumpPath, const std::string& logPath, std::string uuid) {
    if (url.empty() || appId.empty() || dumpPath.empty()) {
        return false;
    }
    if (uuid.empty()) {
        // A fixed id keeps the file names from being just ".dmp" and ".log".
        uuid = "0000";
    }
    CrashForm form;
    form.jsonData = CrashReportJson(uuid, appId);
    form.appId = appId;
    // The app version field carries the upload day, not the product's version.
    form.appVersion = TodayText();
    form.dumpPath = dumpPath;
    form.dumpName = uuid + ".dmp";
    form.logPath = logPath;
    form.logName = uuid + ".log";
    std::string answer;
    // The service's answer is discarded; success is UploadCrashForm returning 0.
    return UploadCrashForm(url, form, answer) == 0;
}

}  // namespace norvik
