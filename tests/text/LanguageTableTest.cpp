/*
 * Checks every language table against the English one. Each table is a list of rows holding a key
 * and a text; keys run in ascending order, and a later row for the same key replaces an earlier
 * one. TableCases records, per language, which rows are meant to keep the English text, which are
 * absent, and which appear twice with the English text first, and each test walks all cases.
 * Further checks cover the placeholders, the website address at the end of two messages, the
 * folder chooser's accept label, and the exact English texts.
 */
#include "text/LanguageTable.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "norvik/DeploymentSettings.h"
#include "platform/TextCodec.h"
#include "text/FolderChooserTexts.h"

namespace norvik {
namespace {

// Expands inclusive ranges into one set: {{33, 34}, {36, 39}} gives 33, 34, 36, 37, 38 and 39,
// while a range with first > last adds nothing.
std::set<int> Keys(std::initializer_list<std::pair<int, int>> ranges) {
    std::set<int> keys;
    for (const auto& [first, last] : ranges) {
        for (int key = first; key <= last; ++key) {
            keys.insert(key);
        }
    }
    return keys;
}

// Expectations for one language: a key in neither missing nor doubled must have exactly one row.
struct TableCase {
    const char* language;
    LanguageTable (*table)();
    std::set<int> heldInEnglish;  // rows whose text is the English text
    std::set<int> missing;        // rows the table lacks
    std::set<int> doubled;        // rows given twice, the English text first
};

const std::vector<TableCase>& TableCases() {
    // Plain braces such as {21, 49} list two single keys, whereas Keys expands ranges. English
    // lists all keys 0 to 52 as held in English, since it is compared with itself.
    static const std::vector<TableCase> cases = {
        {"English", EnglishTable, Keys({{0, 52}}), {}, {}},
        {"Chinese(Simplified)", ChineseSimplifiedTable, {21, 49}, {}, {}},
        {"Chinese(Traditional)", ChineseTraditionalTable, {21, 49}, {}, {}},
        {"Czech", CzechTable, {11, 30, 34, 38, 43, 47}, {}, {}},
        {"German", GermanTable, {11, 21, 34, 38, 49, 52}, {}, {}},
        {"Spanish", SpanishTable, {20, 30, 34, 43}, {}, {}},
        {"French", FrenchTable, {11, 21, 37, 49}, {}, {}},
        {"Hungarian",
         HungarianTable,
         Keys({{11, 11}, {21, 21}, {30, 30}, {33, 34}, {36, 47}, {49, 52}}),
         {},
         {}},
        {"Italian", ItalianTable, {11, 20, 21, 30, 34, 38, 41, 43}, {}, {}},
        {"Japanese", JapaneseTable, {11, 49}, {}, {}},
        {"Dutch", DutchTable, Keys({{21, 21}, {30, 30}, {33, 34}, {36, 47}, {49, 52}}), {}, {}},
        {"Norwegian",
         NorwegianTable,
         Keys({{11, 11}, {21, 21}, {30, 30}, {33, 34}, {36, 47}, {49, 50}}),
         {51, 52},
         {}},
        {"Polish", PolishTable, Keys({{11, 11}, {30, 30}, {33, 34}, {36, 39}, {43, 43}}), {}, {}},
        {"Portuguese",
         PortugueseTable,
         Keys({{11, 11}, {30, 30}, {33, 34}, {36, 39}, {43, 43}}),
         {},
         {40, 41}},
        {"Russian", RussianTable, Keys({{11, 11}, {30, 30}, {33, 39}, {43, 43}}), {}, {}},
        {"Swedish", SwedishTable, Keys({{11, 11}, {30, 30}, {33, 34}, {36, 47}}), {}, {}},
    };
    return cases;
}

// The text each key ends with: later rows win.
std::map<int, std::wstring> FinalTexts(const LanguageTable& table) {
    std::map<int, std::wstring> texts;
    for (const LanguageRow& row : table) {
        texts[row.key] = row.text;
    }
    return texts;
}

// Counts non-overlapping matches: the search resumes after each match, so "aaaa" holds "aa" twice,
// not three times.
std::size_t Occurrences(const std::wstring& text, const std::wstring& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::wstring::npos;
         at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

// The folder chooser's prompt asks for a click on a button; the accept button carries that very
// label in every language (Dutch says "Oké" for OK elsewhere, but "klik op OK" here).
TEST(LanguageTableTest, FolderChooserAcceptButtonIsTheOneThePromptNames) {
    for (const TableCase& c : TableCases()) {
        const std::map<int, std::wstring> texts = FinalTexts(c.table());
        // Languages that lack either of the two keys are skipped.
        if (texts.count(TXT_SELECT_FOLDER) == 0 || texts.count(TXT_OK) == 0) {
            continue;
        }
        const std::wstring& prompt = texts.at(TXT_SELECT_FOLDER);
        // The label is derived from the prompt and the OK text; it must be non-empty and appear
        // within the prompt itself.
        const std::wstring label = FolderChooserAcceptLabel(prompt, texts.at(TXT_OK));
        EXPECT_FALSE(label.empty()) << c.language;
        EXPECT_NE(prompt.find(label), std::wstring::npos) << c.language;
    }
    // When the OK text is absent from the prompt, the label is taken from the prompt, so Oké gives
    // OK for "Klik op OK."; when the prompt names no button, the OK text is returned as it is.
    EXPECT_EQ(FolderChooserAcceptLabel(L"Klik op OK.", L"Oké"), L"OK");
    EXPECT_EQ(FolderChooserAcceptLabel(L"Pick one.", L"Aceptar"), L"Aceptar");
}

TEST(LanguageTableTest, EveryTableHasEveryKeyInTheEnglishOrder) {
    const std::map<int, std::wstring> english = FinalTexts(EnglishTable());
    for (const TableCase& c : TableCases()) {
        SCOPED_TRACE(c.language);
        const LanguageTable table = c.table();
        std::map<int, std::vector<std::wstring>> rowsByKey;
        int previousKey = -1;
        for (const LanguageRow& row : table) {
            // Keys may repeat but never go backwards, and each must stay below kTextKeyCount.
            EXPECT_GE(row.key, previousKey) << "row out of order";
            EXPECT_LT(row.key, kTextKeyCount);
            previousKey = row.key;
            rowsByKey[row.key].push_back(row.text);
        }
        for (int key = 0; key < kTextKeyCount; ++key) {
            // Missing keys expect 0 rows, doubled keys 2 and all others 1; for example Norwegian
            // expects 0 rows for 51 and 52, and Portuguese 2 rows for 40 and 41.
            const std::size_t expectedRows = c.missing.count(key) != 0   ? 0
                                             : c.doubled.count(key) != 0 ? 2
                                                                         : 1;
            EXPECT_EQ(rowsByKey[key].size(), expectedRows) << key;
        }
        for (int key : c.doubled) {
            // The first row of a doubled pair must be the English text, so the later, translated
            // row is the one FinalTexts keeps.
            EXPECT_EQ(rowsByKey[key].front(), english.at(key)) << key;
        }
    }
}

TEST(LanguageTableTest, OnlyTheRowsHeldInEnglishReadLikeEnglish) {
    const std::map<int, std::wstring> english = FinalTexts(EnglishTable());
    for (const TableCase& c : TableCases()) {
        SCOPED_TRACE(c.language);
        for (const auto& [key, text] : FinalTexts(c.table())) {
            // A key in heldInEnglish must equal the English text exactly, and any other key must
            // differ from it, so an untranslated row that is not listed fails.
            if (c.heldInEnglish.count(key) != 0) {
                EXPECT_EQ(text, english.at(key)) << key;
            } else {
                EXPECT_NE(text, english.at(key)) << key;
            }
        }
    }
}

TEST(LanguageTableTest, PlaceholdersAndTheWebsiteAddressSurviveTranslation) {
    const std::map<int, std::wstring> english = FinalTexts(EnglishTable());
    const std::wstring address = ToWide(kWebsiteUrl);
    for (const TableCase& c : TableCases()) {
        SCOPED_TRACE(c.language);
        for (const auto& [key, text] : FinalTexts(c.table())) {
            // No final text is empty, __PRODUCT_NAME__ appears as often as in English, and XXX
            // appears only once, in TXT_AUTO_START.
            EXPECT_FALSE(text.empty()) << key;
            EXPECT_EQ(Occurrences(text, L"__PRODUCT_NAME__"),
                      Occurrences(english.at(key), L"__PRODUCT_NAME__"))
                << key;
            EXPECT_EQ(Occurrences(text, L"XXX"), key == TXT_AUTO_START ? 1u : 0u) << key;
            if (key == TXT_DOWNLOAD_FAILED || key == TXT_INSTALLER_OUTDATED) {
                // Takes the address length plus one character from the end, so the text must end
                // with the address followed by either a full stop or an ideographic full stop.
                const std::wstring ending = text.substr(text.size() - address.size() - 1);
                EXPECT_TRUE(ending == address + L"." || ending == address + L"。") << key;
            }
        }
    }
}

TEST(LanguageTableTest, EnglishAndSampleRowsReadAsGiven) {
    const std::wstring address = ToWide(kWebsiteUrl);
    const std::map<int, std::wstring> english = FinalTexts(EnglishTable());
    // The English texts in key order, with each index equal to its key; the address is inserted
    // from kWebsiteUrl.
    const std::vector<std::wstring> expected = {
        L"Click to Install",
        L"Custom",
        L"Accept",
        L"User License Agreement",
        L"Create a desktop shortcut",
        L"Create a Start Menu shortcut",
        L"Auto-run on System Startup",
        L"Join",
        L"User Experience Improvement Program",
        L"Start __PRODUCT_NAME__",
        L"Are you sure you want to quit __PRODUCT_NAME__ installation?",
        L"OK",
        L"Cancel",
        L"Cannot proceed with the installation as __PRODUCT_NAME__ is already running. Please "
        L"close it to try again or force close.",
        L"Try Again",
        L"Force Close",
        L"Create a Quick Launch icon",
        L"Select a folder from the list below, and then click OK.",
        L"What's new",
        L"Yes",
        L"No",
        L"Installing...",
        L"Are you sure you want to uninstall?",
        L"Uninstall",
        L"Keep my personal configurations.",
        L"Uninstalling...",
        L"Uninstallation complete! Thanks for your support!",
        L"Finish",
        L"Windows XP is not suppoeted anymore.",
        L"Windows Vista is not supported anymore.",
        L"__PRODUCT_NAME__ does not support your current operating system.",
        L"The installation path is invalid.",
        L"There is not enough free space on the selected drive.",
        L"Oops! This version of __PRODUCT_NAME__ only works on 64-bit operating system. Please "
        L"download and install the 32-bit version.",
        L"__PRODUCT_NAME__ currently works on 64-bit Windows OS only.",
        L"Uninstall",
        L"Uninstall Application",
        L"Application",
        L"Online",
        L"Homepage",
        L"You must restart your computer to install the new version. Are you sure to proceed?",
        L"Restart Now",
        L"Download failed, please retry or download the offline installer from " + address + L".",
        L"The Online Installer is out of date, please download the latest version at " + address +
            L".",
        L"Downloading...",
        L"Checking data, please wait...",
        L"Gathering download information...",
        L"__PRODUCT_NAME__ Online",
        L"Uninstall __PRODUCT_NAME__",
        L"Launch",
        L"Installation will start automatically in XXX seconds.",
        L"Downloading setup file...",
        L"official",
    };
    // The size is asserted first, so the expected[key] lookups below stay within the list.
    ASSERT_EQ(english.size(), expected.size());
    for (int key = 0; key < kTextKeyCount; ++key) {
        EXPECT_EQ(english.at(key), expected[static_cast<std::size_t>(key)]) << key;
    }

    const std::map<int, std::wstring> chinese = FinalTexts(ChineseSimplifiedTable());
    // The raw tables keep XXX and __PRODUCT_NAME__ unexpanded, as these sample rows show.
    EXPECT_EQ(chinese.at(TXT_CLICK_TO_INSTALL), L"快速安装");
    EXPECT_EQ(chinese.at(TXT_AUTO_START), L"安装将在XXX秒后自动开始。");
    EXPECT_EQ(chinese.at(TXT_PRODUCT_RUNNING),
              L"检测到__PRODUCT_NAME__正在运行，无法为您进行安装，请关闭后“重试”或“强制关闭”。");
    EXPECT_EQ(FinalTexts(CzechTable()).at(TXT_CLICK_TO_INSTALL), L"Klikněte pro instalaci");
    const std::map<int, std::wstring> german = FinalTexts(GermanTable());
    EXPECT_EQ(german.at(TXT_CLICK_TO_INSTALL), L"Installieren");
    EXPECT_EQ(german.at(TXT_AUTO_START), L"Die Installation startet automatisch in XXX Sekunden.");
}

}  // namespace
}  // namespace norvik
