#pragma once

#include <string>

namespace norvik {

inline constexpr int kWhatsNewUrlStringId = 1500;
inline constexpr int kSourceTagStringId = 1501;

// A string resource of the program; false when it carries none of that id.
bool LoadStringResource(int id, std::string& out);

}  // namespace norvik
