#pragma once

#include <string>

namespace norvik {

// The finish page on the maker's web site before the client keys are added, its source still
// the placeholder "1234567890"; a new install's carries "&v=" and the product version.
std::string FinishPageAddress(bool newInstall, const std::string& version);

// Opens the finish page in the desktop user's browser for a new install (with the version), or
// for an install that is neither new nor over an old version (without it); nothing for an
// install over an old version. The address gets the client keys first, then every "1234567890"
// becomes sourceTag. Logs the decision; returns newInstall.
bool ShowFinishWebPage(bool newInstall, bool hasOldVersion, const std::string& version,
                       const std::string& sourceTag);

}  // namespace norvik
