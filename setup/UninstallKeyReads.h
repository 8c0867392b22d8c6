#pragma once

#include <cstdint>
#include <string>

namespace norvik {

// The product's uninstall key is the key keyName under the machine root's uninstall list.
// Opening it makes it when it is missing, as every uninstall-key operation does.

// Reads "cfg_flag" into optionFlags (unchanged when absent) and logs the "Read Setup Cfg Flag"
// line.
void ReadSetupCfgFlag(const std::string& keyName, std::int32_t& optionFlags);

// The folder of an earlier install ("InstallLocation"), or empty; logs what it found.
std::string FindOldInstallPath(const std::string& keyName);

}  // namespace norvik
