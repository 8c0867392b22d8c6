#include "platform/SystemLocale.h"

#include <gtest/gtest.h>

#include "tests/support/ScopedEnvironment.h"

namespace norvik {
namespace {

TEST(SystemLocaleTest, LocaleNamesMapToLanguageIds) {
    struct Case {
        const char* locale;
        LANGID id;
    };
    const Case cases[] = {
        {"de_DE.UTF-8", 0x0407},    {"de_AT", 0x0C07},
        {"zh_CN.UTF-8", 0x0804},    {"zh_TW.UTF-8", 0x0404},
        {"zh_HK", 0x0C04},          {"zh_SG", 0x1004},
        {"ca_ES@valencia", 0x0403}, {"es_ES.UTF-8", 0x0C0A},
        {"es_MX", 0x080A},          {"cs_CZ", 0x0405},
        {"fr_FR", 0x040C},          {"fr_CA", 0x0C0C},
        {"hu_HU", 0x040E},          {"it_IT", 0x0410},
        {"ja_JP.UTF-8", 0x0411},    {"nl_NL", 0x0413},
        {"nb_NO", 0x0414},          {"nn_NO", 0x0814},
        {"pl_PL", 0x0415},          {"pt_BR", 0x0416},
        {"pt_PT", 0x0816},          {"ru_RU.UTF-8", 0x0419},
        {"sv_SE", 0x041D},          {"en_US.UTF-8", 0x0409},
        {"en_GB", 0x0809},          {"C", 0x0409},
        {"POSIX", 0x0409},          {"", 0x0409},
        {"xx_YY", 0x0409},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LangIdFromLocaleName(c.locale), c.id) << c.locale;
    }
}

TEST(SystemLocaleTest, EnglishNamesFollowThePrimaryLanguage) {
    EXPECT_EQ(LanguageEnglishName(0x0407), "German");
    EXPECT_EQ(LanguageEnglishName(0x0C07), "German");
    EXPECT_EQ(LanguageEnglishName(0x0404), "Chinese");
    EXPECT_EQ(LanguageEnglishName(0x0814), "Norwegian");
    EXPECT_EQ(LanguageEnglishName(0x0409), "English");
    EXPECT_EQ(LanguageEnglishName(0x0436), "English");  // Afrikaans: not in the table
}

TEST(SystemLocaleTest, DefaultLanguageFollowsLcAllThenLcMessagesThenLang) {
    testing::ScopedEnvironment environment;
    environment.Set("LANG", "ru_RU.UTF-8");
    environment.Set("LC_MESSAGES", "ja_JP.UTF-8");
    environment.Set("LC_ALL", "de_DE.UTF-8");
    EXPECT_EQ(GetSystemDefaultLangID(), 0x0407);
    environment.Set("LC_ALL", "");
    EXPECT_EQ(GetSystemDefaultLangID(), 0x0411);
    environment.Unset("LC_MESSAGES");
    EXPECT_EQ(GetSystemDefaultLangID(), 0x0419);
    environment.Unset("LANG");
    EXPECT_EQ(GetSystemDefaultLangID(), 0x0409);
}

}  // namespace
}  // namespace norvik
