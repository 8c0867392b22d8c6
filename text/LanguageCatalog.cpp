/*
 * Maps a Windows language id to the profile of the UI language it selects: the text-table maker,
 * the option-page widths and the names used in reports and logs. Profiles are constant objects
 * with static lifetime, so the returned reference never dangles. A table is built only when a
 * caller invokes makeTable.
 */
#include "text/LanguageCatalog.h"

namespace norvik {
namespace {

constexpr int kPrimaryChinese = 0x04;
constexpr int kSubChineseSimplified = 0x02;

constexpr LanguageProfile kEnglish{"English", "EN", EnglishTable, {75, 165, 55, 320, 240, 180}};
constexpr LanguageProfile kChineseSimplified{
    "Chinese(Simplified)", "CHS(JianTi)", ChineseSimplifiedTable, {52, 95, 52, 170, 180, 180}};
constexpr LanguageProfile kChineseTraditional{
    "Chinese(Traditional)", "ZH(FanTi)", ChineseTraditionalTable, {52, 95, 52, 170, 180, 180}};
constexpr LanguageProfile kSpanish{
    "Spanish", "SPANISH(XiBanYa)", SpanishTable, {80, 280, 80, 460, 180, 180}};
// Catalan gets the Spanish table and widths and the name "Spanish", so reports show Spanish while
// the log tag tells the two apart.
constexpr LanguageProfile kCatalan{
    "Spanish", "CATALA(XiBanYa)", SpanishTable, {80, 280, 80, 460, 180, 180}};

struct PrimaryLanguage {
    int primary;
    LanguageProfile profile;
};

constexpr PrimaryLanguage kByPrimary[] = {
    {0x03, kCatalan},
    {0x05, {"Czech", "CZ(JieKe)", CzechTable, {90, 270, 90, 360, 300, 180}}},
    {0x07, {"German", "DE(DeGuo)", GermanTable, {105, 190, 105, 450, 180, 180}}},
    {0x0A, kSpanish},
    {0x0C, {"French", "FR(FaGuo)", FrenchTable, {85, 220, 90, 420, 300, 180}}},
    {0x0E, {"Hungarian", "HU(XiongYaLi)", HungarianTable, {100, 220, 110, 410, 180, 180}}},
    {0x10, {"Italian", "IT(YiDaLi)", ItalianTable, {90, 270, 105, 480, 180, 180}}},
    {0x11, {"Japanese", "JP(RiBen)", JapaneseTable, {52, 165, 52, 295, 320, 180}}},
    {0x13, {"Dutch", "NL(HeLan)", DutchTable, {103, 260, 103, 360, 180, 180}}},
    {0x14, {"Norwegian", "NO(NuoWei)", NorwegianTable, {65, 130, 75, 360, 200, 180}}},
    {0x15, {"Polish", "PL(BoLan)", PolishTable, {85, 260, 72, 300, 180, 180}}},
    {0x16, {"Portuguese", "PT(PuTaoYa)", PortugueseTable, {75, 230, 85, 470, 180, 180}}},
    {0x19, {"Russian", "RU(ErLuoSi)", RussianTable, {88, 360, 143, 400, 180, 180}}},
    {0x1D, {"Swedish", "SVE(RuiDian)", SwedishTable, {93, 160, 70, 320, 180, 180}}},
};

}  // namespace

const LanguageProfile& SelectLanguageProfile(LANGID languageId) {
    // The low 10 bits are the primary language and the rest the sub-language. 0x0804 gives primary
    // 0x04 and sub 0x02, which is Simplified; 0x0404 or 0x0C04 gives Traditional.
    const int primary = languageId & 0x3FF;
    const int sub = languageId >> 10;
    if (primary == kPrimaryChinese) {
        return sub == kSubChineseSimplified ? kChineseSimplified : kChineseTraditional;
    }
    // Linear search, first match wins; an unlisted primary such as the 0x09 of 0x0409 falls
    // through to English.
    for (const PrimaryLanguage& language : kByPrimary) {
        if (language.primary == primary) {
            return language.profile;
        }
    }
    return kEnglish;
}

}  // namespace norvik
