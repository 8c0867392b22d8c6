#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "download/UrlCfg.h"
#include "net/MultipartForm.h"
#include "telemetry/ReportClock.h"
#include "telemetry/ReportForms.h"
#include "telemetry/StatisticsTypes.h"

namespace norvik {

// The creation values of a statistics record, in the order the setup window passes them.
struct StatisticsCreation {
    std::string reportUrl;
    std::string uuid;
    std::string appId;
    std::string option;
    std::string source;
    // The product version text, asked for each time a report is built (it may be read only
    // after the record was made); empty when none is given.
    std::function<std::string()> appVersion;
    bool appIs64Bit = false;
    bool systemIs64Bit = false;
    std::string installLogPath;  // kept, not reported
    std::string logUrl;          // kept, not reported
};

// The per-run statistics record and its two reports. Every call may come from any thread:
// the fields sit under one lock, and a report is built under it and posted without it.
class InstallStatistics {
  public:
    // Reads the MAC list and the system's language itself; everything not given starts zero,
    // false or empty. clock and postLimits are the system's and the service's unless a test
    // gives its own.
    explicit InstallStatistics(const StatisticsCreation& creation,
                               std::shared_ptr<const IReportClock> clock = SystemReportClock(),
                               const FormPostLimits& postLimits = StatisticsPostLimits());

    // One attempt: app start time = now, then the start report is built and posted. Whether
    // the service accepted it.
    bool SendStartReport();
    // One attempt: the install status decided, the download end time set to now if still 0,
    // report time = now, then the final report is built and posted. Whether it was accepted.
    bool SendFinalReport(const CloseRecord& close);
    // Posts a report text; whether the service accepted it.
    bool PostReport(const std::string& url, const std::string& report,
                    const std::string& appId) const;

    void MarkSetupStarted();
    // Download start time = now; the download counts as not ended.
    void MarkDownloadStarted();
    void SetUrlInfo(const std::vector<UrlCfg>& allMirrors, const std::vector<UrlCfg>& usedMirrors);
    // Download end time = now; the download counts as ended.
    void SetDownloadResult(bool succeeded, int errorCode, const std::string& errorName,
                           int curlCode, const std::string& failLink,
                           const std::string& repairLink);
    // Install start time = now; the install counts as running.
    void MarkInstallStarted();
    // Install end time = now; the install no longer counts as running.
    void SetInstallResult(bool succeeded, int errorCode, const std::string& errorName,
                          bool showThankYou);
    void SetDownloadProgress(int progressRate, int speed, int averageSpeed, bool usedCdn);
    // The first value given for a key stays.
    void SetExtra(const std::string& key, const std::string& value);

    // "cancel", "donwload_cancel" (download end time = now), "success", "install_cancel"
    // (install end time = now), "install_fail" or "downLoad_fail", decided in that order.
    std::string GetInstallStatus();

  private:
    struct Fields {
        std::string failLink;
        std::string repairLink;
        std::string downloadError;
        std::string installError;
        int installErrorCode = 0;
        int downloadErrorCode = 0;
        int curlError = 0;
        bool usedCdn = false;
        bool showThankYou = false;
        bool downloadSucceeded = false;
        bool installSucceeded = false;
        bool setupStarted = false;
        bool installRunning = false;
        bool downloadEnded = false;
        int progressRate = 0;
        int speed = 0;
        int averageSpeed = 0;
        std::int64_t appStartTime = 0;
        std::int64_t reportTime = 0;
        std::int64_t downloadStartTime = 0;
        std::int64_t downloadEndTime = 0;
        std::int64_t installStartTime = 0;
        std::int64_t installEndTime = 0;
        std::map<std::string, std::string> extras;
        std::vector<UrlInfoEntry> allMirrors;
        std::vector<UrlInfoEntry> usedMirrors;
    };

    std::string InstallStatusLocked();
    std::string StartReportLocked(const std::string& appVersion) const;
    std::string FinalReportLocked(const std::string& status, const CloseRecord& close,
                                  const std::string& appVersion) const;
    // The version text for a report; asked for before the record's lock is taken.
    std::string AppVersion() const;

    const StatisticsCreation creation_;
    const std::string userId_;
    const std::string systemLanguage_;
    const std::shared_ptr<const IReportClock> clock_;
    const FormPostLimits postLimits_;
    mutable std::mutex mutex_;
    Fields fields_;
};

}  // namespace norvik
