/*
 * Stops line wrapping inside each occurrence of part by rebuilding the text with word joiners
 * between that part's characters.
 */
#include "text/UnbrokenText.h"

namespace norvik {

std::wstring KeepUnbroken(const std::wstring& text, const std::wstring& part) {
    // A part of zero or one character has no gap to join. An empty part would also match at every
    // position.
    if (part.size() < 2) {
        return text;
    }
    std::wstring joined;
    for (std::size_t index = 0; index < part.size(); ++index) {
        if (index > 0) {
            joined += L'\u2060';
        }
        joined += part[index];
    }
    std::wstring result;
    std::size_t from = 0;
    for (std::size_t found = text.find(part); found != std::wstring::npos;
         found = text.find(part, from)) {
        result.append(text, from, found - from);
        result += joined;
        from = found + part.size();
    }
    result.append(text, from, std::wstring::npos);
    return result;
}

}  // namespace norvik
