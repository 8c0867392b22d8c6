#pragma once

#include <cstdint>
#include <string>

namespace norvik {

using LANGID = std::uint16_t;

// The language id of a locale name such as "de_DE.UTF-8", "zh_TW" or "ca_ES@valencia";
// 0x0409 (English, United States) for "C", "POSIX", an empty name or an unknown language.
LANGID LangIdFromLocaleName(const std::string& locale);

// The system's default language: the locale of LC_ALL, else LC_MESSAGES, else LANG.
LANGID GetSystemDefaultLangID();

// The English name of the language id's primary language ("German" for 0x0407 and 0x0807),
// as the system's locale settings name it; "English" for a language it does not know.
std::string LanguageEnglishName(LANGID id);

}  // namespace norvik
