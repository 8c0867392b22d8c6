/*
 * Builds the limits for the two posts and the multipart forms for the statistics report and the
 * crash upload, then hands each form to PostMultipartForm, which returns libcurl's result and
 * fills response.
 */
#include "telemetry/ReportForms.h"

namespace norvik {
namespace {

constexpr long kStatisticsTimeoutSeconds = 20000;
constexpr long kConnectSeconds = 15;
constexpr long kStallSeconds = 30;
constexpr std::size_t kMaxAnswerBytes = 64 * 1024;

// Only the overall time differs between the two posts; the connect, stall and answer-size limits
// are shared.
FormPostLimits ServiceLimits(long totalSeconds) {
    FormPostLimits limits;
    limits.totalSeconds = totalSeconds;
    limits.connectSeconds = kConnectSeconds;
    limits.stallSeconds = kStallSeconds;
    limits.maxAnswerBytes = kMaxAnswerBytes;
    return limits;
}

}  // namespace

FormPostLimits StatisticsPostLimits() {
    return ServiceLimits(kStatisticsTimeoutSeconds);
}

FormPostLimits CrashUploadLimits() {
    // An overall limit of 0 stands for no overall time-out.
    return ServiceLimits(0);
}

int PostStatisticsForm(const std::string& url, const std::string& jsonData,
                       const std::string& appId, std::string& response,
                       const FormPostLimits& limits) {
    MultipartForm form;
    // Parts are added in this order: json_data first, then app_id.
    form.AddText("json_data", jsonData);
    form.AddText("app_id", appId);
    return PostMultipartForm(url, form, limits, response);
}

int UploadCrashForm(const std::string& url, const CrashForm& crash, std::string& response,
                    const FormPostLimits& limits) {
    MultipartForm form;
    form.AddText("json_data", crash.jsonData);
    form.AddText("app_id", crash.appId);
    form.AddText("app_version", crash.appVersion);
    // Each file part is skipped when its file is absent, so an upload can carry text fields alone.
    form.AddFileIfPresent("crash_dump", crash.dumpPath, crash.dumpName);
    form.AddFileIfPresent("crash_log", crash.logPath, crash.logName);
    return PostMultipartForm(url, form, limits, response);
}

}  // namespace norvik
