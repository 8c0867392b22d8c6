#pragma once

#include <string>
#include <vector>

#include "text/TextKey.h"

namespace norvik {

struct LanguageRow {
    TextKey key;
    std::wstring text;
};

// Rows in the English key order; a key may be missing (it keeps its English text) or given
// twice (the later row wins).
using LanguageTable = std::vector<LanguageRow>;

// The maker's web-site address that ends the download-failure and out-of-date texts.
std::wstring WebsiteAddress();

// The program's text tables, one per UI language; Catalan systems use the Spanish one.
LanguageTable EnglishTable();
LanguageTable ChineseSimplifiedTable();
LanguageTable ChineseTraditionalTable();
LanguageTable CzechTable();
LanguageTable GermanTable();
LanguageTable SpanishTable();
LanguageTable FrenchTable();
LanguageTable HungarianTable();
LanguageTable ItalianTable();
LanguageTable JapaneseTable();
LanguageTable DutchTable();
LanguageTable NorwegianTable();
LanguageTable PolishTable();
LanguageTable PortugueseTable();
LanguageTable RussianTable();
LanguageTable SwedishTable();

}  // namespace norvik
