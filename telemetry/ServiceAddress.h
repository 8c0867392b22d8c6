#pragma once

#include <string>

namespace norvik {

inline constexpr const char kStatisticsReportPath[] = "/api/install/online.php";
inline constexpr const char kStatisticsLogPath[] = "/api/install/index_log.php";
inline constexpr const char kCrashReportPath[] = "/api/install/index_crash.php";

// "https://<statistics host><path>" of this build's statistics host.
std::string StatisticsServiceUrl(const std::string& path);

}  // namespace norvik
