/*
 * Keeps the installer's per-run statistics and builds and posts its two JSON reports. The setters
 * and Mark calls fill fields_ under mutex_ and stamp times from the injected clock;
 * SendStartReport and SendFinalReport hold the lock only to stamp their own times and build the
 * text, then post it with the lock released, so a slow post does not hold up the setters. The
 * final report's status comes from InstallStatusLocked, which also closes a download or install
 * still open at that moment. Durations are differences of clock seconds, and a time never set
 * stays 0 and enters the difference as 0. Both reports open with the same identity keys, and
 * extras are added last without replacing any key.
 */
#include "telemetry/InstallStatistics.h"

#include "platform/SystemLocale.h"
#include "system/NetworkIdentity.h"
#include "telemetry/ReportAnswer.h"
#include "telemetry/ReportJson.h"
#include "text/FormatSize.h"
#include "text/Localization.h"
#include "text/ReportTexts.h"

namespace norvik {
namespace {

constexpr std::size_t kMaxLanguageNameChars = 32;
constexpr char kStartStatus[] = "start";

// The first MAC address stands as the user id; the uuid is used only when no MAC is found.
std::string UserIdOr(const std::string& uuid) {
    const std::vector<std::string> macs = GetMacList();
    return macs.empty() ? uuid : macs.front();
}

std::string SystemLanguage() {
    // At most kMaxLanguageNameChars characters of the English language name.
    return LanguageEnglishName(GetSystemDefaultLangID()).substr(0, kMaxLanguageNameChars);
}

const char* WordSizeName(bool is64Bit) {
    return is64Bit ? "win64" : "win32";
}

// One entry per mirror, in the mirrors' order.
std::vector<UrlInfoEntry> UrlInfoOf(const std::vector<UrlCfg>& mirrors) {
    std::vector<UrlInfoEntry> entries;
    entries.reserve(mirrors.size());
    for (const UrlCfg& mirror : mirrors) {
        entries.push_back(UrlInfoEntry{mirror.url, mirror.valid, mirror.pingTime, mirror.domain});
    }
    return entries;
}

// A non-empty list goes in twice, as an array under key and as text under key + "_str"; an empty
// list adds neither.
void AddMirrorInfo(ReportObject& report, const char* key, const std::vector<UrlInfoEntry>& list) {
    if (!list.empty()) {
        report[key] = MirrorInfoArray(list);
        report[std::string(key) + "_str"] = MirrorInfoText(list);
    }
}

// The keys both reports open with, in their order.
ReportObject IdentityFields(const StatisticsCreation& creation, const std::string& userId,
                            const std::string& systemLanguage) {
    ReportObject report;
    report["version"] = kReportVersion;
    report["user_id"] = userId;
    report["system_language"] = systemLanguage;
    report["language"] = GetLanguageName();
    report["uuid"] = creation.uuid;
    report["app_id"] = creation.appId;
    report["option"] = creation.option;
    report["source"] = creation.source;
    // "win64" or "win32" comes from the two word-size flags, not from a system query.
    report["app_type"] = WordSizeName(creation.appIs64Bit);
    report["system_type"] = WordSizeName(creation.systemIs64Bit);
    return report;
}

}  // namespace

// userId_ and systemLanguage_ are read once here, so every report of this record carries the same
// values.
InstallStatistics::InstallStatistics(const StatisticsCreation& creation,
                                     std::shared_ptr<const IReportClock> clock,
                                     const FormPostLimits& postLimits)
    : creation_(creation),
      userId_(UserIdOr(creation.uuid)),
      systemLanguage_(SystemLanguage()),
      clock_(std::move(clock)),
      postLimits_(postLimits) {}

std::string InstallStatistics::AppVersion() const {
    // An empty std::function gives an empty version instead of being called.
    return creation_.appVersion ? creation_.appVersion() : std::string();
}

bool InstallStatistics::SendStartReport() {
    // The version callback runs before mutex_ is taken, so it is never called with the lock held.
    const std::string appVersion = AppVersion();
    std::string report;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        fields_.appStartTime = clock_->NowSeconds();
        report = StartReportLocked(appVersion);
    }
    // Posted after the lock is released; the result is whether the service accepted the report.
    return PostReport(creation_.reportUrl, report, creation_.appId);
}

bool InstallStatistics::SendFinalReport(const CloseRecord& close) {
    const std::string appVersion = AppVersion();
    std::string report;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // The status is decided first because InstallStatusLocked may itself set downloadEndTime
        // (for "donwload_cancel"), which the test below then keeps.
        const std::string status = InstallStatusLocked();
        // E.g. status "cancel" with no download ever started leaves downloadEndTime 0, so it is
        // set to now here.
        if (fields_.downloadEndTime == 0) {
            fields_.downloadEndTime = clock_->NowSeconds();
        }
        fields_.reportTime = clock_->NowSeconds();
        report = FinalReportLocked(status, close, appVersion);
    }
    return PostReport(creation_.reportUrl, report, creation_.appId);
}

bool InstallStatistics::PostReport(const std::string& url, const std::string& report,
                                   const std::string& appId) const {
    std::string answer;
    // Success needs both a transport result of 0 and an answer IsAcceptedAnswer accepts.
    return PostStatisticsForm(url, report, appId, answer, postLimits_) == 0 &&
           IsAcceptedAnswer(answer);
}

void InstallStatistics::MarkSetupStarted() {
    std::lock_guard<std::mutex> lock(mutex_);
    fields_.setupStarted = true;
}

void InstallStatistics::MarkDownloadStarted() {
    std::lock_guard<std::mutex> lock(mutex_);
    fields_.downloadStartTime = clock_->NowSeconds();
    // A new download reopens the state, so a later status check sees it as unfinished until
    // SetDownloadResult.
    fields_.downloadEnded = false;
}

void InstallStatistics::SetUrlInfo(const std::vector<UrlCfg>& allMirrors,
                                   const std::vector<UrlCfg>& usedMirrors) {
    std::vector<UrlInfoEntry> all = UrlInfoOf(allMirrors);
    std::vector<UrlInfoEntry> used = UrlInfoOf(usedMirrors);
    std::lock_guard<std::mutex> lock(mutex_);
    fields_.allMirrors = std::move(all);
    fields_.usedMirrors = std::move(used);
}

void InstallStatistics::SetDownloadResult(bool succeeded, int errorCode,
                                          const std::string& errorName, int curlCode,
                                          const std::string& failLink,
                                          const std::string& repairLink) {
    std::lock_guard<std::mutex> lock(mutex_);
    fields_.downloadSucceeded = succeeded;
    fields_.downloadErrorCode = errorCode;
    fields_.downloadError = errorName;
    fields_.curlError = curlCode;
    fields_.failLink = failLink;
    fields_.repairLink = repairLink;
    fields_.downloadEndTime = clock_->NowSeconds();
    fields_.downloadEnded = true;
}

void InstallStatistics::MarkInstallStarted() {
    std::lock_guard<std::mutex> lock(mutex_);
    fields_.installStartTime = clock_->NowSeconds();
    fields_.installRunning = true;
}

void InstallStatistics::SetInstallResult(bool succeeded, int errorCode,
                                         const std::string& errorName, bool showThankYou) {
    std::lock_guard<std::mutex> lock(mutex_);
    fields_.installSucceeded = succeeded;
    fields_.installErrorCode = errorCode;
    fields_.installError = errorName;
    fields_.showThankYou = showThankYou;
    fields_.installEndTime = clock_->NowSeconds();
    fields_.installRunning = false;
}

void InstallStatistics::SetDownloadProgress(int progressRate, int speed, int averageSpeed,
                                            bool usedCdn) {
    std::lock_guard<std::mutex> lock(mutex_);
    fields_.progressRate = progressRate;
    fields_.speed = speed;
    fields_.averageSpeed = averageSpeed;
    fields_.usedCdn = usedCdn;
}

void InstallStatistics::SetExtra(const std::string& key, const std::string& value) {
    std::lock_guard<std::mutex> lock(mutex_);
    fields_.extras.emplace(key, value);
}

std::string InstallStatistics::GetInstallStatus() {
    std::lock_guard<std::mutex> lock(mutex_);
    return InstallStatusLocked();
}

// The tests run in this order and the first match wins. For example, setup started, download
// ended, install marked started but no result yet gives "install_cancel" and stamps
// installEndTime. GetInstallStatus thus changes times too.
std::string InstallStatistics::InstallStatusLocked() {
    if (!fields_.setupStarted) {
        return "cancel";
    }
    if (!fields_.downloadEnded) {
        fields_.downloadEndTime = clock_->NowSeconds();
        return "donwload_cancel";
    }
    if (fields_.installSucceeded) {
        return "success";
    }
    if (fields_.installRunning) {
        fields_.installEndTime = clock_->NowSeconds();
        return "install_cancel";
    }
    // Reached only when the install neither succeeded nor is running, which includes an install
    // never started after a successful download.
    if (fields_.downloadSucceeded) {
        return "install_fail";
    }
    return "downLoad_fail";
}

std::string InstallStatistics::StartReportLocked(const std::string& appVersion) const {
    ReportObject report = IdentityFields(creation_, userId_, systemLanguage_);
    report["localtime"] = FormatLocalTime(clock_->LocalNow());
    report["app_version"] = appVersion;
    report["install_status"] = kStartStatus;
    return ReportTextOr(report, userId_, creation_.uuid, creation_.appId, kStartStatus);
}

std::string InstallStatistics::FinalReportLocked(const std::string& status,
                                                 const CloseRecord& close,
                                                 const std::string& appVersion) const {
    // Differences of clock seconds: a download from 100 to 160 gives 60, which is reported both as
    // a number and through FormatDuration.
    const std::int64_t downloadSeconds = fields_.downloadEndTime - fields_.downloadStartTime;
    const std::int64_t installSeconds = fields_.installEndTime - fields_.installStartTime;
    const std::int64_t runSeconds = fields_.reportTime - fields_.appStartTime;
    ReportObject report = IdentityFields(creation_, userId_, systemLanguage_);
    report["install_status"] = status;
    report["localtime"] = FormatLocalTime(clock_->LocalNow());
    report["amazon_download"] = TrueFalse(fields_.usedCdn);
    report["show_thankyou"] = TrueFalse(fields_.showThankYou);
    report["download_last_error"] = fields_.downloadError;
    report["install_last_error"] = fields_.installError;
    report["download_second"] = downloadSeconds;
    report["download_time_string"] = FormatDuration(downloadSeconds);
    report["install_second"] = installSeconds;
    report["install_time_string"] = FormatDuration(installSeconds);
    report["app_run_second"] = runSeconds;
    report["app_run_time_string"] = FormatDuration(runSeconds);
    report["progress_rate"] = fields_.progressRate;
    report["speed_string"] = FormatSize(fields_.speed);
    report["average_speed_string"] = FormatSize(fields_.averageSpeed);
    report["speed"] = fields_.speed;
    report["average_speed"] = fields_.averageSpeed;
    report["auto_install"] = TrueFalse(close.autoStarted);
    report["run_app"] = TrueFalse(close.launched);
    report["change_install_path"] = TrueFalse(close.folderKept);
    report["add_plan"] = TrueFalse(close.join);
    report["create_desktop"] = TrueFalse(close.desktop);
    report["app_version"] = appVersion;
    // The curl code and links are only reported for a failed download.
    if (status == "downLoad_fail") {
        report["curl_error"] = fields_.curlError;
        report["last_fail_link"] = fields_.failLink;
        report["repair_link"] = fields_.repairLink;
    }
    AddMirrorInfo(report, "all_url_info", fields_.allMirrors);
    AddMirrorInfo(report, "used_url_info", fields_.usedMirrors);
    // Extras come last, in the map's key order.
    for (const auto& [key, value] : fields_.extras) {
        if (!report.contains(key)) {  // an extra never hides a key of the report's own
            report[key] = value;
        }
    }
    return ReportTextOr(report, userId_, creation_.uuid, creation_.appId, status);
}

}  // namespace norvik
