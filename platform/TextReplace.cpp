/*
 * Walks the text once, resuming each search just past the inserted replacement, so replacing "a"
 * with "aa" in "aa" yields "aaaa".
 */
#include "platform/TextReplace.h"

namespace norvik {

std::wstring ReplaceAll(std::wstring text, const std::wstring& word,
                        const std::wstring& replacement) {
    for (std::size_t at = text.find(word); at != std::wstring::npos;
         at = text.find(word, at + replacement.size())) {
        text.replace(at, word.size(), replacement);
    }
    return text;
}

}  // namespace norvik
