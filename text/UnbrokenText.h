#pragma once

#include <string>

namespace norvik {

// text with a word joiner (U+2060) between every two characters of each occurrence of part, so
// that wrapping never breaks inside it (a web address stays whole instead of breaking after its
// "https://"). Word joiners draw nothing.
std::wstring KeepUnbroken(const std::wstring& text, const std::wstring& part);

}  // namespace norvik
