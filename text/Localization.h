#pragma once

#include <string>

#include "platform/SystemLocale.h"
#include "text/TextKey.h"

namespace norvik {

// Chooses the UI language once, before other threads read texts: languageId 0 means the
// system's default language, and a non-zero "setup_test_language" debug setting overrides
// both. A null productName keeps the current name ("Demo" until one is given). Returns 1.
int SetupLanguage(const wchar_t* productName, LANGID languageId);

// The key's text in the chosen language with the product name filled in; "UnKnow" for a key
// without text (every key before SetupLanguage). Safe from any number of threads.
std::wstring GetLangText(TextKey key);

// The chosen language's layout width at index 0 to 5; 0 for any other index or before
// SetupLanguage.
int GetLangWidth(int index);

// The chosen language's English name for the reports; empty before SetupLanguage.
std::string GetLanguageName();

// text with every "__PRODUCT_NAME__" replaced by productName, left to right; the inserted
// names are not scanned again.
std::wstring ExpandProductName(std::wstring text, const std::wstring& productName);

}  // namespace norvik
