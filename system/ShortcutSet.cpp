/*
 * Creates the install's shortcuts in two halves. The user half optionally adds a desktop entry and
 * then fills the user's applications folder; the machine half fills the all-users applications
 * folder. Both halves share CreateMenuShortcuts, which makes the product, uninstaller and web-page
 * entries inside a sub-folder named after the product. Each entry's comment is the product name
 * followed by the localised text from ShortcutTexts.
 */
#include "system/ShortcutSet.h"

#include "norvik/DeploymentSettings.h"
#include "platform/TextCodec.h"
#include "system/InstallLog.h"
#include "system/PathText.h"
#include "system/ProductPrograms.h"
#include "system/Shortcuts.h"

namespace norvik {
namespace {

constexpr char kProductWebPagePath[] = "/zentaro-downloader";

// The product, its uninstaller and its web page in one applications folder.
void CreateMenuShortcuts(ShortcutLocation location, const std::wstring& programFolder, bool isX64,
                         const ShortcutTexts& texts) {
    const std::wstring productName = ShortcutProductName(isX64);
    const std::wstring executable = MainExecutablePath(programFolder, isX64);
    std::wstring uninstaller = programFolder;
    // The result of PathAppend is not checked here.
    PathAppend(uninstaller, ToWide(kUninstallerName));
    const std::wstring webPage = ProductWebPageAddress();
    CreateShortcut(executable.c_str(), programFolder.c_str(), productName.c_str(), location,
                   productName.c_str(), (productName + texts.application).c_str(), nullptr,
                   nullptr);
    CreateShortcut(uninstaller.c_str(), programFolder.c_str(), texts.uninstallName.c_str(),
                   location, productName.c_str(), (productName + texts.uninstall).c_str(), nullptr,
                   nullptr);
    // No working folder is passed because a web address becomes a link entry, and CreateLink keeps
    // a working folder only for application entries.
    CreateShortcut(webPage.c_str(), nullptr, texts.onlineName.c_str(), location,
                   productName.c_str(), (productName + texts.homepage).c_str(), nullptr, nullptr);
}

}  // namespace

std::wstring ShortcutProductName(bool isX64) {
    return isX64 ? L"Norvik Zentaro Downloader (x64)" : L"Norvik Zentaro Downloader";
}

std::wstring ProductWebPageAddress() {
    // The configured site text is used as is, so a site ending in '/' would give a double slash
    // before the page path.
    return ToWide(std::string(kWebsiteUrl) + kProductWebPagePath);
}

void CreateUserShortcuts(const std::wstring& programFolder, bool isX64, bool desktopShortcut,
                         const ShortcutTexts& texts) {
    LogLine("Create Icons for %s", isX64 ? "x64" : "x86");
    if (desktopShortcut) {
        const std::wstring productName = ShortcutProductName(isX64);
        // This call passes no sub-folder, so the entry goes straight into the desktop folder,
        // where CreateLink writes it executable and marks it trusted.
        CreateShortcut(MainExecutablePath(programFolder, isX64).c_str(), programFolder.c_str(),
                       productName.c_str(), ShortcutLocation::Desktop, nullptr,
                       (productName + texts.application).c_str(), nullptr, nullptr);
        LogLine("Create DESKTOP Icons Finish.");
    }
    // The menu entries are made whether or not the desktop entry succeeded, because no result is
    // checked.
    CreateMenuShortcuts(ShortcutLocation::UserPrograms, programFolder, isX64, texts);
    LogLine("Create START_MENU Icons Finish.");
}

void CreateAllUsersShortcuts(const std::wstring& programFolder, bool isX64,
                             const ShortcutTexts& texts) {
    CreateMenuShortcuts(ShortcutLocation::AllUsersPrograms, programFolder, isX64, texts);
    LogLine("Create COMMON_MENU Icons Finish.");
}

}  // namespace norvik
