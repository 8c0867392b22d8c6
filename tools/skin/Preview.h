#pragma once

#include <string>

#include "tools/skin/SkinSet.h"

namespace norvik::skin {

// Renders the pictures where the window shows them (options page, download ring, install
// animation, retry, finished page, message box) and the small pictures on their backgrounds,
// zoomed, into folder. Only for looking at the skin; nothing here is shipped.
bool WritePreviews(const SkinSet& skin, const std::string& folder);

}  // namespace norvik::skin
