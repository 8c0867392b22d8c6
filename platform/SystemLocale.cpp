/*
 * Maps POSIX locale names to Windows-style language ids, and ids to English language names. A
 * locale is cut to its language and territory and then matched against one table in order.
 * Territory entries come first in that table, so "de_AT" wins over "de". Unmatched names fall back
 * to 0x0409. English names are found through the primary-language bits of the id in a second
 * table.
 */
#include "platform/SystemLocale.h"

#include <cstdlib>

namespace norvik {
namespace {

constexpr LANGID kEnglishUnitedStates = 0x0409;

struct LocaleLanguage {
    const char* name;  // "ll" matches any territory, "ll_TT" only that one
    LANGID id;
};

// Territory-specific entries come before the plain language they refine.
constexpr LocaleLanguage kLocaleLanguages[] = {
    {"zh_CN", 0x0804}, {"zh_SG", 0x1004}, {"zh_TW", 0x0404}, {"zh_HK", 0x0C04}, {"zh_MO", 0x1404},
    {"zh", 0x0804},    {"cs", 0x0405},    {"de_AT", 0x0C07}, {"de_CH", 0x0807}, {"de_LU", 0x1007},
    {"de_LI", 0x1407}, {"de", 0x0407},    {"es_MX", 0x080A}, {"es", 0x0C0A},    {"ca", 0x0403},
    {"fr_BE", 0x080C}, {"fr_CA", 0x0C0C}, {"fr_CH", 0x100C}, {"fr", 0x040C},    {"hu", 0x040E},
    {"it_CH", 0x0810}, {"it", 0x0410},    {"ja", 0x0411},    {"nl_BE", 0x0813}, {"nl", 0x0413},
    {"nb", 0x0414},    {"no", 0x0414},    {"nn", 0x0814},    {"pl", 0x0415},    {"pt_BR", 0x0416},
    {"pt", 0x0816},    {"ru", 0x0419},    {"sv_FI", 0x081D}, {"sv", 0x041D},    {"en_GB", 0x0809},
    {"en_AU", 0x0C09}, {"en_CA", 0x1009}, {"en", 0x0409},    {"ko", 0x0412},    {"tr", 0x041F},
    {"uk", 0x0422},    {"el", 0x0408},    {"fi", 0x040B},    {"da", 0x0406},
};

struct PrimaryLanguageName {
    LANGID primary;  // the id's low ten bits
    const char* name;
};

constexpr PrimaryLanguageName kPrimaryLanguageNames[] = {
    {0x03, "Catalan"},  {0x04, "Chinese"},    {0x05, "Czech"},     {0x06, "Danish"},
    {0x07, "German"},   {0x08, "Greek"},      {0x09, "English"},   {0x0A, "Spanish"},
    {0x0B, "Finnish"},  {0x0C, "French"},     {0x0E, "Hungarian"}, {0x10, "Italian"},
    {0x11, "Japanese"}, {0x12, "Korean"},     {0x13, "Dutch"},     {0x14, "Norwegian"},
    {0x15, "Polish"},   {0x16, "Portuguese"}, {0x19, "Russian"},   {0x1D, "Swedish"},
    {0x1F, "Turkish"},  {0x22, "Ukrainian"},
};

// "de_DE.UTF-8@euro" -> "de_DE"
std::string LanguageAndTerritory(const std::string& locale) {
    return locale.substr(0, locale.find_first_of(".@"));
}

}  // namespace

LANGID LangIdFromLocaleName(const std::string& locale) {
    const std::string name = LanguageAndTerritory(locale);
    const std::string language = name.substr(0, name.find('_'));
    // The first entry matching either the full name or the bare language wins. "fr_CA.UTF-8"
    // becomes "fr_CA" and finds 0x0C0C, while "fr_LU" reaches "fr" and gives 0x040C.
    for (const LocaleLanguage& entry : kLocaleLanguages) {
        if (name == entry.name || language == entry.name) {
            return entry.id;
        }
    }
    return kEnglishUnitedStates;
}

LANGID GetSystemDefaultLangID() {
    // The first variable set to a non-empty text decides, even when its locale is unknown and
    // yields 0x0409. Later variables are not read in that case.
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') {
            return LangIdFromLocaleName(value);
        }
    }
    return kEnglishUnitedStates;
}

std::string LanguageEnglishName(LANGID id) {
    // Masking to the low ten bits drops the territory: 0x0C07 & 0x3FF is 0x07, which is German.
    const LANGID primary = id & 0x3FF;
    for (const PrimaryLanguageName& entry : kPrimaryLanguageNames) {
        if (entry.primary == primary) {
            return entry.name;
        }
    }
    return "English";
}

}  // namespace norvik
