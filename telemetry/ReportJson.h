#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "telemetry/StatisticsTypes.h"

namespace norvik {

// A report: a JSON object whose keys keep the order they were added in.
using ReportObject = nlohmann::ordered_json;

inline constexpr int kReportVersion = 1016;

// The report without whitespace. Texts that are not valid UTF-8 have their bad bytes replaced
// by U+FFFD, so any text gives valid JSON.
std::string WriteReport(const ReportObject& report);

// The report's text, or the short fallback text when the writer yields nothing.
std::string ReportTextOr(const ReportObject& report, const std::string& userId,
                         const std::string& uuid, const std::string& appId,
                         const std::string& status);

// {"version":1016,"user_id":"…","uuid":"…","app_id":"…","install_status":"…"}, the texts put
// in as they are.
std::string FallbackReportText(const std::string& userId, const std::string& uuid,
                               const std::string& appId, const std::string& status);

// [{"invalid":<valid as 0/1>,"domain":…,"ping_time":…}, …]
ReportObject MirrorInfoArray(const std::vector<UrlInfoEntry>& mirrors);
// "(domain-%1%,invalid-%2%,ping_time-%3%)" per mirror, joined without separator.
std::string MirrorInfoText(const std::vector<UrlInfoEntry>& mirrors);

// "true" or "false".
const char* TrueFalse(bool value);

}  // namespace norvik
