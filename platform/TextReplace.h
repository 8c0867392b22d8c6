#pragma once

#include <string>

namespace norvik {

// Every occurrence of `word` in `text` replaced, left to right; a replacement is never searched
// again, so one that contains the word ends.
std::wstring ReplaceAll(std::wstring text, const std::wstring& word,
                        const std::wstring& replacement);

}  // namespace norvik
