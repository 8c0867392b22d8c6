#pragma once

#include <string>

namespace norvik {

inline constexpr const char kStatisticsReportPath[] = "/api/install/online.php";
inline constexpr const char kStatisticsLogPath[] = "/api/install/index_log.php";
inline constexpr const char kCrashReportPath[] = "/api/install/index_crash.php";

// "https://<statistics host><path>": the build's statistics host unless UseStatisticsHost
// named another.
std::string StatisticsServiceUrl(const std::string& path);
// Makes the statistics and crash services those of `host` for the rest of the run (the demo
// setup's loopback report service); call before the setup starts, while no other thread runs.
void UseStatisticsHost(const std::string& host);

}  // namespace norvik
