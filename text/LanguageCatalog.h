#pragma once

#include <array>

#include "platform/SystemLocale.h"
#include "text/LanguageTable.h"

namespace norvik {

// Pixel widths of the options page: 0 "Accept" check box, 1 licence link, 2 "Join" check box,
// 3 improvement-programme link, 4 install button; 5 holds 180 in every language.
using LanguageWidths = std::array<int, 6>;

struct LanguageProfile {
    const char* name;    // English name, carried by the reports
    const char* logTag;  // what the language log line names it by
    LanguageTable (*makeTable)();
    LanguageWidths widths;
};

// The profile a language id selects by its primary language (Chinese also by its sub-language);
// English for every id that no UI language matches.
const LanguageProfile& SelectLanguageProfile(LANGID languageId);

}  // namespace norvik
