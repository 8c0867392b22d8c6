#pragma once

#include <cstdint>
#include <string>

#include "package/SetupFileHeader.h"

namespace norvik {

class InstallStatistics;

// What one install attempt is asked to do; the window fills it in when an install starts.
struct InstallRequest {
    std::string packageBaseName;      // the setup file's name without its version and ".exe"
    std::string versionText;          // the product version text (it names the setup file)
    std::string manifestUrl;          // the profile's manifest address, only logged
    std::wstring programFolder;       // the folder the checks before the install accepted
    std::int32_t optionFlags = 0;     // bit 0: desktop shortcut; bit 1: join the programme
    SetupFileHeader productRecord{};  // the profile's facts until the downloaded header's
    std::string sourceTag;            // the "source" value of the finish page's address
    InstallStatistics* statistics = nullptr;  // the run's record; null for none
};

}  // namespace norvik
