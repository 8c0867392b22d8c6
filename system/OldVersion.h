#pragma once

#include <atomic>
#include <string>

#include "system/ProductFacts.h"

namespace norvik {

// Set once FindOldInstallPath has found an earlier installation's folder; read by the finish
// step.
extern std::atomic<bool> oldVersionFound;

// The per-user data folder of the product, under the roaming application-data folder; its
// existence marks a user who had the product before.
inline constexpr char kProductDataFolderName[] = "QuillixDownloader";

// The "InstallLocation" of the product's uninstall key (whose name follows productRecord), or
// empty text when there is none; logs either outcome.
std::string FindOldInstallPath(const ProductFacts& productRecord);

// Whether this install counts as new: not when hasOldVersion (the chosen program folder holds an
// uninstaller), not when an earlier installation's folder still exists, not when the user has
// the product's data folder; new otherwise.
bool IsNewInstall(bool hasOldVersion, const ProductFacts& productRecord);

}  // namespace norvik
