#pragma once

#include <string>

namespace norvik {

// The shortcut texts in the chosen language, the product name filled in.
struct ShortcutTexts {
    std::wstring application;    // key 37, after the product name in a product entry's comment
    std::wstring uninstall;      // key 36, the same for the uninstaller's entries
    std::wstring homepage;       // key 39, the same for the web page's entries
    std::wstring onlineName;     // key 47, the web page entries' name
    std::wstring uninstallName;  // key 48, the uninstaller entries' name
};

// "Norvik Zentaro Downloader", with " (x64)" for the 64-bit product.
std::wstring ShortcutProductName(bool isX64);
// The product's web page on the maker's web site.
std::wstring ProductWebPageAddress();

// The desktop user's half of the install's shortcuts, in their order: logs the x86/x64 choice,
// makes the desktop entry when desktopShortcut, then the product, its uninstaller and its web page
// in the user's applications folder (in the product-name sub-folder), logging the end of each
// group. A shortcut that fails leaves the others to be made.
void CreateUserShortcuts(const std::wstring& programFolder, bool isX64, bool desktopShortcut,
                         const ShortcutTexts& texts);
// The machine's half, which follows: the same three in the all-users applications folder, then
// its log line.
void CreateAllUsersShortcuts(const std::wstring& programFolder, bool isX64,
                             const ShortcutTexts& texts);

}  // namespace norvik
