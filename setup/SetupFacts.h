#pragma once

#include <cstdint>
#include <string>

#include "package/SetupFileHeader.h"
#include "system/ProductInfo.h"

namespace norvik {

// What the setup window starts from: the product's facts from its profile, the option flags an
// earlier install saved, the string resources and the program folder it proposes. UI thread only.
struct SetupFacts {
    SetupFileHeader productRecord{};  // the profile's facts until a downloaded header replaces them
    std::int32_t optionFlags = -1;    // bit 0: desktop shortcut; bit 1: join the programme
    std::string whatsNewUrl;          // string resource 1500, at most 259 characters
    std::string sourceTag;            // string resource 1501, at most 259 characters
    std::wstring installDir;          // the program folder: proposed, then the one chosen
};

// Reads the string resources, the product record from the profile and the saved option flags,
// and proposes a program folder: an earlier install's, else "Norvik/<folder name>" under the
// programs folder (the 64-bit one named by ProgramW6432 for a 64-bit product on a 64-bit
// system).
SetupFacts ReadSetupFacts(const ProductInfoHolder& profile, bool is64BitOs);

}  // namespace norvik
