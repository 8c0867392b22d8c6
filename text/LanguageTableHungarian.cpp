/*
 * Supplies the Hungarian interface texts of an installer and uninstaller as one LanguageTable,
 * keyed by the same TXT_ constants the other language tables in the document use. No state is kept
 * between calls and no call order is needed, because each call returns a new table. Texts carrying
 * __PRODUCT_NAME__ or XXX store those tokens exactly as written, and nothing here replaces them.
 * Many rows, such as TXT_INSTALLING, TXT_OS_UNSUPPORTED, the 64-bit notices, the shortcut labels
 * and the restart and download messages, hold English text rather than Hungarian.
 */
#include "text/LanguageTable.h"

namespace norvik {

// Returns by value, so every call rebuilds every string and calls WebsiteAddress() twice; keeping
// the result spares later lookups that work.
LanguageTable HungarianTable() {
    // Copy-list-initializes the return value from the braced rows, which needs a non-explicit
    // LanguageTable constructor accepting such a list. Adjacent L literals join at compile time
    // with nothing added, so the trailing space in 'Zárja be, és próbálja ' keeps it apart from
    // 'újra'. The two rows that hold the site address join at run time through +, so for an
    // address A the download message ends '... installer from A.'.
    return {
        {TXT_CLICK_TO_INSTALL, L"Telepítés"},
        {TXT_CUSTOM, L"Egyéni"},
        {TXT_ACCEPT, L"Elfogadom"},
        {TXT_LICENSE, L"Felhasználói licencszerződés"},
        {TXT_DESKTOP_SHORTCUT, L"Asztali parancsikon létrehozása"},
        {TXT_STARTMENU_SHORTCUT, L"Parancsikon létrehozása a Start menüben"},
        {TXT_AUTORUN, L"Automatikus indítás a rendszerrel"},
        {TXT_JOIN, L"Részt veszek"},
        {TXT_UEIP, L"Felhasználói élmény javítását célzó program"},
        {TXT_START_PRODUCT, L"__PRODUCT_NAME__ indítása"},
        {TXT_QUIT_CONFIRM, L"Biztosan kilép a(z) __PRODUCT_NAME__ telepítéséből?"},
        {TXT_OK, L"OK"},
        {TXT_CANCEL, L"Mégse"},
        {TXT_PRODUCT_RUNNING,
         L"A telepítés nem folytatható, mert a(z) __PRODUCT_NAME__ már fut. Zárja be, és próbálja "
         L"újra, vagy kényszerítse a bezárását."},
        {TXT_TRY_AGAIN, L"Újrapróbálás"},
        {TXT_FORCE_CLOSE, L"Bezárás kényszerítése"},
        {TXT_QUICK_LAUNCH, L"Gyorsindítás ikon létrehozása"},
        {TXT_SELECT_FOLDER,
         L"Válasszon egy mappát az alábbi listából, majd kattintson az OK gombra."},
        {TXT_WHATS_NEW, L"Újdonságok"},
        {TXT_YES, L"Igen"},
        {TXT_NO, L"Nem"},
        {TXT_INSTALLING, L"Installing..."},
        {TXT_UNINSTALL_CONFIRM, L"Biztosan eltávolítja?"},
        {TXT_UNINSTALL, L"Eltávolítás"},
        {TXT_KEEP_CONFIG, L"Személyes beállításaim megtartása."},
        {TXT_UNINSTALLING, L"Eltávolítás folyamatban..."},
        {TXT_UNINSTALL_DONE, L"Az eltávolítás befejeződött! Köszönjük a támogatását!"},
        {TXT_FINISH, L"Befejezés"},
        {TXT_NO_XP, L"A Windows XP már nem támogatott."},
        {TXT_NO_VISTA, L"A Windows Vista már nem támogatott."},
        {TXT_OS_UNSUPPORTED, L"__PRODUCT_NAME__ does not support your current operating system."},
        {TXT_PATH_INVALID, L"A telepítési útvonal érvénytelen."},
        {TXT_NO_SPACE, L"Nincs elég szabad hely a kiválasztott meghajtón."},
        {TXT_NEED_64BIT,
         L"Oops! This version of __PRODUCT_NAME__ only works on 64-bit operating system. Please "
         L"download and install the 32-bit version."},
        {TXT_64BIT_ONLY, L"__PRODUCT_NAME__ currently works on 64-bit Windows OS only."},
        {TXT_UNINSTALL_2, L"Eltávolítás"},
        {TXT_SC_UNINSTALL, L"Uninstall Application"},
        {TXT_SC_APPLICATION, L"Application"},
        {TXT_SC_ONLINE, L"Online"},
        {TXT_SC_HOMEPAGE, L"Homepage"},
        {TXT_RESTART_CONFIRM,
         L"You must restart your computer to install the new version. Are you sure to proceed?"},
        {TXT_RESTART_NOW, L"Restart Now"},
        {TXT_DOWNLOAD_FAILED,
         L"Download failed, please retry or download the offline installer from " +
             WebsiteAddress() + L"."},
        {TXT_INSTALLER_OUTDATED,
         L"The Online Installer is out of date, please download the latest version at " +
             WebsiteAddress() + L"."},
        {TXT_DOWNLOADING, L"Downloading..."},
        {TXT_CHECKING_DATA, L"Checking data, please wait..."},
        {TXT_GATHERING_INFO, L"Gathering download information..."},
        {TXT_SC_ONLINE_DESC, L"__PRODUCT_NAME__ Online"},
        {TXT_SC_UNINSTALL_DESC, L"__PRODUCT_NAME__ eltávolítása"},
        {TXT_LAUNCH, L"Launch"},
        {TXT_AUTO_START, L"Installation will start automatically in XXX seconds."},
        {TXT_DOWNLOADING_SETUP, L"Downloading setup file..."},
        {TXT_OFFICIAL, L"official"},
    };
}

}  // namespace norvik
