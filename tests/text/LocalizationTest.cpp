/*
 * Tests the global language state set by SetupLanguage. The chosen language id picks a table, a
 * name, five layout widths and a log line; GetLangText then returns that table's text laid over
 * the English table, with the product placeholder expanded. The fixture gives each test a home
 * folder, LANG set to en_US with LC_ALL and LC_MESSAGES cleared, and a log capture, so the system
 * language and a debug settings file in the user's documents can be set per test. Further cases
 * cover the state before any setup, out-of-range keys, the remembered product name,
 * ExpandProductName on its own, and concurrent readers.
 */
#include "text/Localization.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/LogCapture.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "text/LanguageTable.h"

namespace norvik {
namespace {

using testing::ScopedUserHome;
using testing::TemporaryFolder;

constexpr wchar_t kProductName[] = L"Norvik Zentaro Downloader";

// What a user sees for every key once a table is chosen: English first, later rows win.
std::map<int, std::wstring> ShownTexts(const LanguageTable& table) {
    std::map<int, std::wstring> texts;
    // English rows are applied first and the chosen table's rows over them, so a key the table
    // lacks shows the English text; every text gets the product name expanded.
    for (const LanguageTable& layer : {EnglishTable(), table}) {
        for (const LanguageRow& row : layer) {
            texts[row.key] = ExpandProductName(row.text, kProductName);
        }
    }
    return texts;
}

class LocalizationTest : public ::testing::Test {
  protected:
    LocalizationTest() : user_(folder_.Path()) {
        // LC_ALL and LC_MESSAGES are cleared so that LANG alone gives the system language unless a
        // test sets LC_ALL.
        user_.Environment().Unset("LC_ALL");
        user_.Environment().Unset("LC_MESSAGES");
        user_.Environment().Set("LANG", "en_US.UTF-8");
    }

    void WriteDebugSettings(const std::string& content) {
        // The settings file sits in the user's documents folder; the tests below use
        // setup_test_language under [root] to force a language id.
        testing::WriteTextFile(user_.Documents() + "/QixDebugConfig.ini", content);
    }
    std::string LastLogLine() const {
        // Returns the last captured log line, or empty when nothing was logged.
        const std::vector<std::string> lines = log_.Messages();
        return lines.empty() ? std::string() : lines.back();
    }

    TemporaryFolder folder_;
    ScopedUserHome user_;
    testing::LogCapture log_;
};

TEST_F(LocalizationTest, LanguageIdSelectsTextsWidthsNameAndLogLine) {
    struct Case {
        LANGID id;
        const char* name;
        const char* logLine;
        LanguageTable (*table)();
        // widths holds GetLangWidth for indexes 0 to 4; index 5 gives 180 for every language here,
        // and indexes outside 0 to 5 give 0.
        std::array<int, 5> widths;
    };
    // Several ids share a table: 0x0404, 0x0C04, 0x1004 and 0x7C04 all give Traditional Chinese,
    // 0x0C07 gives German, 0x0403 gives Spanish, and ids without a table, such as 0x0412, give
    // English. The log line always shows the id given, in decimal.
    const Case cases[] = {
        {0x0804,
         "Chinese(Simplified)",
         "Language is CHS(JianTi), id = 2052",
         ChineseSimplifiedTable,
         {52, 95, 52, 170, 180}},
        {0x0404,
         "Chinese(Traditional)",
         "Language is ZH(FanTi), id = 1028",
         ChineseTraditionalTable,
         {52, 95, 52, 170, 180}},
        {0x0C04,
         "Chinese(Traditional)",
         "Language is ZH(FanTi), id = 3076",
         ChineseTraditionalTable,
         {52, 95, 52, 170, 180}},
        {0x1004,
         "Chinese(Traditional)",
         "Language is ZH(FanTi), id = 4100",
         ChineseTraditionalTable,
         {52, 95, 52, 170, 180}},
        {0x7C04,
         "Chinese(Traditional)",
         "Language is ZH(FanTi), id = 31748",
         ChineseTraditionalTable,
         {52, 95, 52, 170, 180}},
        {0x0405, "Czech", "Language is CZ(JieKe), id = 1029", CzechTable, {90, 270, 90, 360, 300}},
        {0x0407,
         "German",
         "Language is DE(DeGuo), id = 1031",
         GermanTable,
         {105, 190, 105, 450, 180}},
        {0x0C07,
         "German",
         "Language is DE(DeGuo), id = 3079",
         GermanTable,
         {105, 190, 105, 450, 180}},
        {0x0C0A,
         "Spanish",
         "Language is SPANISH(XiBanYa), id = 3082",
         SpanishTable,
         {80, 280, 80, 460, 180}},
        {0x0403,
         "Spanish",
         "Language is CATALA(XiBanYa), id = 1027",
         SpanishTable,
         {80, 280, 80, 460, 180}},
        {0x040C,
         "French",
         "Language is FR(FaGuo), id = 1036",
         FrenchTable,
         {85, 220, 90, 420, 300}},
        {0x040E,
         "Hungarian",
         "Language is HU(XiongYaLi), id = 1038",
         HungarianTable,
         {100, 220, 110, 410, 180}},
        {0x0410,
         "Italian",
         "Language is IT(YiDaLi), id = 1040",
         ItalianTable,
         {90, 270, 105, 480, 180}},
        {0x0411,
         "Japanese",
         "Language is JP(RiBen), id = 1041",
         JapaneseTable,
         {52, 165, 52, 295, 320}},
        {0x0413,
         "Dutch",
         "Language is NL(HeLan), id = 1043",
         DutchTable,
         {103, 260, 103, 360, 180}},
        {0x0814,
         "Norwegian",
         "Language is NO(NuoWei), id = 2068",
         NorwegianTable,
         {65, 130, 75, 360, 200}},
        {0x0415,
         "Polish",
         "Language is PL(BoLan), id = 1045",
         PolishTable,
         {85, 260, 72, 300, 180}},
        {0x0816,
         "Portuguese",
         "Language is PT(PuTaoYa), id = 2070",
         PortugueseTable,
         {75, 230, 85, 470, 180}},
        {0x0419,
         "Russian",
         "Language is RU(ErLuoSi), id = 1049",
         RussianTable,
         {88, 360, 143, 400, 180}},
        {0x041D,
         "Swedish",
         "Language is SVE(RuiDian), id = 1053",
         SwedishTable,
         {93, 160, 70, 320, 180}},
        {0x0409, "English", "Language is EN, id = 1033", EnglishTable, {75, 165, 55, 320, 240}},
        {0x0412, "English", "Language is EN, id = 1042", EnglishTable, {75, 165, 55, 320, 240}},
        // Primary language 0x107 is not German: the primary part is ten bits wide.
        {0x0107, "English", "Language is EN, id = 263", EnglishTable, {75, 165, 55, 320, 240}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.logLine);
        // SetupLanguage returns 1 for every id here, including the ones that fall back to English.
        EXPECT_EQ(SetupLanguage(kProductName, c.id), 1);
        EXPECT_EQ(LastLogLine(), c.logLine);
        EXPECT_EQ(GetLanguageName(), c.name);
        for (int index = 0; index < 5; ++index) {
            EXPECT_EQ(GetLangWidth(index), c.widths[static_cast<std::size_t>(index)]) << index;
        }
        EXPECT_EQ(GetLangWidth(5), 180);
        EXPECT_EQ(GetLangWidth(6), 0);
        EXPECT_EQ(GetLangWidth(-1), 0);
        // Every key is compared with the English-plus-overrides text, so the fallbacks to English
        // are checked too.
        for (const auto& [key, text] : ShownTexts(c.table())) {
            EXPECT_EQ(GetLangText(static_cast<TextKey>(key)), text) << key;
        }
    }
}

TEST_F(LocalizationTest, LanguageIdZeroUsesTheSystemLanguage) {
    // LC_ALL outranks LANG, so with id 0 the language follows it, and zh_CN gives id 2052.
    user_.Environment().Set("LC_ALL", "zh_CN.UTF-8");
    SetupLanguage(kProductName, 0);
    EXPECT_EQ(LastLogLine(), "Language is CHS(JianTi), id = 2052");
    EXPECT_EQ(GetLanguageName(), "Chinese(Simplified)");
    EXPECT_EQ(GetLangText(TXT_CLICK_TO_INSTALL), L"快速安装");
}

TEST_F(LocalizationTest, DebugSettingForcesTheLanguageOverSystemAndCaller) {
    user_.Environment().Set("LC_ALL", "ja_JP.UTF-8");
    // 1031 is 0x0407 in decimal. The setting wins over LC_ALL and, below, over an explicit 0x0804.
    WriteDebugSettings("[root]\nsetup_test_language=1031\n");
    SetupLanguage(kProductName, 0);
    EXPECT_EQ(LastLogLine(), "Language is DE(DeGuo), id = 1031");
    EXPECT_EQ(GetLanguageName(), "German");
    EXPECT_EQ(GetLangText(TXT_CLICK_TO_INSTALL), L"Installieren");
    SetupLanguage(kProductName, 0x0804);
    EXPECT_EQ(LastLogLine(), "Language is DE(DeGuo), id = 1031");

    // A value of 0 no longer forces a language, so LC_ALL's ja_JP decides again.
    WriteDebugSettings("[root]\nsetup_test_language=0\n");
    SetupLanguage(kProductName, 0);
    EXPECT_EQ(LastLogLine(), "Language is JP(RiBen), id = 1041");
}

TEST_F(LocalizationTest, NorwegianShowsEnglishForTheKeysItLacks) {
    SetupLanguage(kProductName, 0x0407);  // a language with its own texts for those keys first
    // Keys 51 and 52 must come from English rather than linger from the German table set just
    // before, while the other keys show this table's own text, such as Avbryt.
    SetupLanguage(kProductName, 0x0414);
    EXPECT_EQ(GetLangText(TXT_DOWNLOADING_SETUP), L"Downloading setup file...");
    EXPECT_EQ(GetLangText(TXT_OFFICIAL), L"official");
    EXPECT_EQ(GetLangText(TXT_CANCEL), L"Avbryt");
}

TEST_F(LocalizationTest, PortugueseRestartRowsGiveThePortugueseText) {
    // The restart keys are the doubled Portuguese rows 40 and 41, and the later, translated row is
    // the one shown.
    SetupLanguage(kProductName, 0x0416);
    EXPECT_EQ(GetLangText(TXT_RESTART_NOW), L"Reiniciar agora");
    EXPECT_EQ(GetLangText(TXT_RESTART_CONFIRM),
              L"É necessário reiniciar o computador para instalar a nova versão. Deseja mesmo "
              L"continuar?");
    EXPECT_EQ(GetLangText(TXT_DOWNLOADING_SETUP), L"Baixando o arquivo de instalação...");
    EXPECT_EQ(GetLangText(TXT_OFFICIAL), L"oficial");
}

TEST_F(LocalizationTest, NothingIsChosenBeforeSetup) {
    // Before any setup, every key, including −1 and kTextKeyCount, reads UnKnow, every width is 0
    // and the name is empty.
    for (int key = -1; key <= kTextKeyCount; ++key) {
        EXPECT_EQ(GetLangText(static_cast<TextKey>(key)), L"UnKnow") << key;
    }
    for (int index = -1; index <= 6; ++index) {
        EXPECT_EQ(GetLangWidth(index), 0) << index;
    }
    EXPECT_EQ(GetLanguageName(), "");
}

TEST_F(LocalizationTest, KeysOutsideTheTablesReadUnKnow) {
    SetupLanguage(kProductName, 0x0409);
    // 53 is one past the last key; INT32_MIN tests the range check with the most negative key.
    EXPECT_EQ(GetLangText(static_cast<TextKey>(53)), L"UnKnow");
    EXPECT_EQ(GetLangText(static_cast<TextKey>(-1)), L"UnKnow");
    EXPECT_EQ(GetLangText(static_cast<TextKey>(INT32_MIN)), L"UnKnow");
}

TEST_F(LocalizationTest, ProductNameDefaultsToDemoAndStaysOnceGiven) {
    // With no name given and none stored, Demo is used. Once a name has been given, a later null
    // keeps it, as the Czech text shows.
    SetupLanguage(nullptr, 0x0409);
    EXPECT_EQ(GetLangText(TXT_START_PRODUCT), L"Start Demo");
    SetupLanguage(kProductName, 0x0409);
    EXPECT_EQ(GetLangText(TXT_START_PRODUCT), L"Start Norvik Zentaro Downloader");
    SetupLanguage(nullptr, 0x0405);
    EXPECT_EQ(GetLangText(TXT_PRODUCT_RUNNING),
              L"Instalaci nelze provést, protože aplikace Norvik Zentaro Downloader je již "
              L"spuštěna. Zavřete ji a zkuste to znovu, nebo ji ukončete vynuceně.");
}

TEST(ExpandProductNameTest, ReplacesEveryPlaceholderOnce) {
    struct Case {
        const wchar_t* text;
        const wchar_t* name;
        const wchar_t* expanded;
    };
    // Replacement scans the original text from left to right. A name that holds the placeholder is
    // not expanded again, and a placeholder formed across the name and the following text
    // (a__PRODUCT_ plus NAME__) stays as written. An empty name removes the placeholder.
    const Case cases[] = {
        {L"__PRODUCT_NAME__ and __PRODUCT_NAME__", L"X", L"X and X"},
        {L"__PRODUCT_NAME____PRODUCT_NAME__", L"ab", L"abab"},
        {L"Start __PRODUCT_NAME__", L"__PRODUCT_NAME__", L"Start __PRODUCT_NAME__"},
        {L"__PRODUCT_NAME__NAME__", L"a__PRODUCT_", L"a__PRODUCT_NAME__"},
        {L"__PRODUCT_NAME_ stays", L"X", L"__PRODUCT_NAME_ stays"},
        {L"[__PRODUCT_NAME__]", L"", L"[]"},
        {L"", L"X", L""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ExpandProductName(c.text, c.name), c.expanded) << c.text;
    }
}

TEST_F(LocalizationTest, ConcurrentReadersGetWholeTexts) {
    SetupLanguage(kProductName, 0x0407);
    std::vector<std::wstring> expected;
    // The loop runs to kTextKeyCount inclusive, so the out-of-range UnKnow text is read as well.
    for (int key = 0; key <= kTextKeyCount; ++key) {
        expected.push_back(GetLangText(static_cast<TextKey>(key)));
    }
    std::atomic<int> mismatches{0};
    std::vector<std::thread> readers;
    // Four threads each read every key 200 times; any text that differs from the one read before
    // the threads started counts as a mismatch.
    for (int reader = 0; reader < 4; ++reader) {
        readers.emplace_back([&expected, &mismatches] {
            for (int round = 0; round < 200; ++round) {
                for (int key = 0; key <= kTextKeyCount; ++key) {
                    if (GetLangText(static_cast<TextKey>(key)) !=
                        expected[static_cast<std::size_t>(key)]) {
                        ++mismatches;
                    }
                }
            }
        });
    }
    for (std::thread& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
}  // namespace norvik
