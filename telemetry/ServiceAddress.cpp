/*
 * Builds statistics service URLs from one host held for the whole process, which starts as the
 * build's host and can be replaced.
 */
#include "telemetry/ServiceAddress.h"

#include "norvik/DeploymentSettings.h"

namespace norvik {
namespace {

// A function-local static is initialised on first use, not during static initialisation of other
// files.
std::string& StatisticsHost() {
    static std::string host = kStatisticsHost;
    return host;
}

}  // namespace

void UseStatisticsHost(const std::string& host) {
    StatisticsHost() = host;
}

std::string StatisticsServiceUrl(const std::string& path) {
    return "https://" + StatisticsHost() + path;
}

}  // namespace norvik
