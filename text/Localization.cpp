/*
 * Keeps one process-wide set of UI texts and the chosen language profile. SetupLanguage fills the
 * text map with the English table first and then lays the chosen profile's table over it, so any
 * key that table leaves out keeps its English text. GetLangText looks a key up and fills in the
 * product name; GetLangWidth and GetLanguageName read the stored profile pointer. Until
 * SetupLanguage has run, the map is empty and the pointer is null, so these calls give "UnKnow", 0
 * and an empty name.
 */
#include "text/Localization.h"

#include <map>

#include "system/DebugSettings.h"
#include "system/InstallLog.h"
#include "text/LanguageCatalog.h"

namespace norvik {
namespace {

// Searched for literally; its 16 characters are what ExpandProductName replaces.
constexpr wchar_t kProductNamePlaceholder[] = L"__PRODUCT_NAME__";
constexpr wchar_t kUnknownText[] = L"UnKnow";

// Written only by SetupLanguage, which runs before any other thread starts reading.
struct LanguageState {
    // Stays "Demo" until SetupLanguage is given a non-null name.
    std::wstring productName = L"Demo";
    std::map<TextKey, std::wstring> texts;
    // Null until SetupLanguage runs; GetLangWidth and GetLanguageName test it before reading.
    const LanguageProfile* profile = nullptr;
};

// A function-local static is built on first use, so no other file's static initializers can see it
// unconstructed.
LanguageState& State() {
    static LanguageState state;
    return state;
}

// operator[] makes a later table overwrite an earlier one key by key, and keys absent from the
// table keep their previous text.
void ApplyTable(const LanguageTable& table, std::map<TextKey, std::wstring>& texts) {
    for (const LanguageRow& row : table) {
        texts[row.key] = row.text;
    }
}

// A non-zero debug setting wins over both sources: with a setting of 7, the result is 7 whether
// languageId was 0 or not.
LANGID ChooseLanguageId(LANGID languageId) {
    LANGID id = languageId != 0 ? languageId : GetSystemDefaultLangID();
    const int forced = ReadDebugSetting("setup_test_language");
    if (forced != 0) {
        id = static_cast<LANGID>(forced);
    }
    return id;
}

}  // namespace

int SetupLanguage(const wchar_t* productName, LANGID languageId) {
    LanguageState& state = State();
    if (productName != nullptr) {
        state.productName = productName;
    }
    ApplyTable(EnglishTable(), state.texts);
    const LANGID id = ChooseLanguageId(languageId);
    const LanguageProfile& profile = SelectLanguageProfile(id);
    LogLine("Language is %s, id = %d", profile.logTag, id);
    ApplyTable(profile.makeTable(), state.texts);
    // Only the address is kept, so the profile returned by SelectLanguageProfile must outlive
    // every later read of it.
    state.profile = &profile;
    return 1;
}

std::wstring GetLangText(TextKey key) {
    const LanguageState& state = State();
    const auto found = state.texts.find(key);
    if (found == state.texts.end()) {
        return kUnknownText;
    }
    // The stored text is copied and expanded on each call; the map itself never holds expanded
    // text.
    return ExpandProductName(found->second, state.productName);
}

int GetLangWidth(int index) {
    const LanguageProfile* profile = State().profile;
    if (profile == nullptr || index < 0 || index >= static_cast<int>(profile->widths.size())) {
        return 0;
    }
    return profile->widths[static_cast<std::size_t>(index)];
}

std::string GetLanguageName() {
    const LanguageProfile* profile = State().profile;
    return profile != nullptr ? profile->name : "";
}

std::wstring ExpandProductName(std::wstring text, const std::wstring& productName) {
    const std::wstring placeholder = kProductNamePlaceholder;
    for (std::size_t at = text.find(placeholder); at != std::wstring::npos;
         at = text.find(placeholder, at + productName.size())) {
        text.replace(at, placeholder.size(), productName);
    }
    return text;
}

}  // namespace norvik
