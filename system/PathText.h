#pragma once

#include <string>

namespace norvik {

// Appends a path component with exactly one '/' between. Leaves path unchanged and returns false
// when the result would not fit a 260-character path buffer (259 characters and its end).
bool PathAppend(std::wstring& path, const std::wstring& component);

}  // namespace norvik
