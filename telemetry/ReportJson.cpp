/*
 * Turns report objects into compact JSON text, falling back to a hand-built fixed object when
 * writing yields nothing, and renders mirror lists as a JSON array or as a flat text.
 */
#include "telemetry/ReportJson.h"

#include <boost/format.hpp>

namespace norvik {

std::string WriteReport(const ReportObject& report) {
    // An indent of -1 gives compact output; the replace handler swaps invalid UTF-8 bytes instead
    // of throwing.
    return report.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string ReportTextOr(const ReportObject& report, const std::string& userId,
                         const std::string& uuid, const std::string& appId,
                         const std::string& status) {
    std::string text = WriteReport(report);
    // Only an empty result falls back; any other text is returned as written.
    return text.empty() ? FallbackReportText(userId, uuid, appId, status) : text;
}

std::string FallbackReportText(const std::string& userId, const std::string& uuid,
                               const std::string& appId, const std::string& status) {
    // boost::format fills %1%..%5% in order, with kReportVersion as the version number.
    return (boost::format(
                "{\"version\":%1%,\"user_id\":\"%2%\",\"uuid\":\"%3%\",\"app_id\":\"%4%\","
                "\"install_status\":\"%5%\"}") %
            kReportVersion % userId % uuid % appId % status)
        .str();
}

ReportObject MirrorInfoArray(const std::vector<UrlInfoEntry>& mirrors) {
    ReportObject list = ReportObject::array();
    for (const UrlInfoEntry& mirror : mirrors) {
        ReportObject entry;
        // The key "invalid" holds 1 when the mirror is valid, and MirrorInfoText does the same.
        entry["invalid"] = mirror.valid ? 1 : 0;
        entry["domain"] = mirror.domain;
        entry["ping_time"] = mirror.pingTime;
        list.push_back(std::move(entry));
    }
    return list;
}

std::string MirrorInfoText(const std::vector<UrlInfoEntry>& mirrors) {
    std::string text;
    for (const UrlInfoEntry& mirror : mirrors) {
        // One parenthesised group per mirror, so an empty list gives an empty string.
        text += (boost::format("(domain-%1%,invalid-%2%,ping_time-%3%)") % mirror.domain %
                 (mirror.valid ? 1 : 0) % mirror.pingTime)
                    .str();
    }
    return text;
}

const char* TrueFalse(bool value) {
    return value ? "true" : "false";
}

}  // namespace norvik
