#pragma once

#include <string>

namespace norvik {

// Wide text (paths, UI texts) and narrow UTF-8 text (log lines, key-store texts, addresses).
// The OEM and ANSI code pages of other builds are UTF-8 here, so those conversions are these two.
std::string ToNarrow(const std::wstring& wide);
std::wstring ToWide(const std::string& narrow);

}  // namespace norvik
