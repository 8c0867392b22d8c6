#include "telemetry/ServiceAddress.h"

#include "norvik/DeploymentSettings.h"

namespace norvik {

std::string StatisticsServiceUrl(const std::string& path) {
    return std::string("https://") + kStatisticsHost + path;
}

}  // namespace norvik
