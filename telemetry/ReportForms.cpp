#include "telemetry/ReportForms.h"

#include "net/MultipartForm.h"

namespace norvik {
namespace {

constexpr long kStatisticsTimeoutSeconds = 20000;

}  // namespace

int PostStatisticsForm(const std::string& url, const std::string& jsonData,
                       const std::string& appId, std::string& response) {
    MultipartForm form;
    form.AddText("json_data", jsonData);
    form.AddText("app_id", appId);
    FormPostLimits limits;
    limits.totalSeconds = kStatisticsTimeoutSeconds;
    return PostMultipartForm(url, form, limits, response);
}

int UploadCrashForm(const std::string& url, const std::string& jsonData, const std::string& appId,
                    const std::string& appVersion, const std::string& dumpPath,
                    const std::string& logPath, std::string& response) {
    MultipartForm form;
    form.AddText("json_data", jsonData);
    form.AddText("app_id", appId);
    form.AddText("app_version", appVersion);
    form.AddFileIfPresent("crash_dump", dumpPath);
    form.AddFileIfPresent("crash_log", logPath);
    return PostMultipartForm(url, form, FormPostLimits{}, response);
}

}  // namespace norvik
