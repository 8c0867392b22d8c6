/*
 * Gives the Swedish interface texts of the installer and uninstaller as a LanguageTable keyed by
 * TXT_ constants, built fresh on each call and sharing no state. __PRODUCT_NAME__ and XXX stay as
 * literal tokens in the strings. TXT_OS_UNSUPPORTED holds English text, as do the rows from
 * TXT_NEED_64BIT through TXT_SC_ONLINE_DESC apart from TXT_UNINSTALL_2. From TXT_SC_UNINSTALL_DESC
 * onward the rows are Swedish again.
 */
#include "text/LanguageTable.h"

namespace norvik {

// Returns by value; every call reconstructs the whole table, including both WebsiteAddress()
// concatenations.
LanguageTable SwedishTable() {
    // Copy-list-initializes the returned table from rows evaluated in order. Split literals carry
    // their own spacing: 'Stäng ' ends in a space, so TXT_PRODUCT_RUNNING reads 'Stäng
    // programmet'. TXT_DOWNLOAD_FAILED appends the address and '.' after 'installer from ', so an
    // address A gives '... from A.'. TXT_SELECT_FOLDER refers to clicking OK, the text this table
    // gives TXT_OK.
    return {
        {TXT_CLICK_TO_INSTALL, L"Installera"},
        {TXT_CUSTOM, L"Anpassa"},
        {TXT_ACCEPT, L"Godkänn"},
        {TXT_LICENSE, L"Licensavtal"},
        {TXT_DESKTOP_SHORTCUT, L"Skapa en genväg på skrivbordet"},
        {TXT_STARTMENU_SHORTCUT, L"Skapa en genväg på Start-menyn"},
        {TXT_AUTORUN, L"Kör automatiskt vid systemstart"},
        {TXT_JOIN, L"Delta"},
        {TXT_UEIP, L"Program för förbättring av användarupplevelsen"},
        {TXT_START_PRODUCT, L"Starta __PRODUCT_NAME__"},
        {TXT_QUIT_CONFIRM, L"Vill du verkligen avbryta installationen av __PRODUCT_NAME__?"},
        {TXT_OK, L"OK"},
        {TXT_CANCEL, L"Avbryt"},
        {TXT_PRODUCT_RUNNING,
         L"Installationen kan inte fortsätta eftersom __PRODUCT_NAME__ redan körs. Stäng "
         L"programmet och försök igen, eller tvinga det att stängas."},
        {TXT_TRY_AGAIN, L"Försök igen"},
        {TXT_FORCE_CLOSE, L"Tvinga stängning"},
        {TXT_QUICK_LAUNCH, L"Skapa en ikon i Snabbstart"},
        {TXT_SELECT_FOLDER, L"Välj en mapp i listan nedan och klicka sedan på OK."},
        {TXT_WHATS_NEW, L"Nyheter"},
        {TXT_YES, L"Ja"},
        {TXT_NO, L"Nej"},
        {TXT_INSTALLING, L"Installerar..."},
        {TXT_UNINSTALL_CONFIRM, L"Vill du verkligen avinstallera?"},
        {TXT_UNINSTALL, L"Avinstallera"},
        {TXT_KEEP_CONFIG, L"Behåll mina personliga inställningar."},
        {TXT_UNINSTALLING, L"Avinstallerar..."},
        {TXT_UNINSTALL_DONE, L"Avinstallationen är klar! Tack för ditt stöd!"},
        {TXT_FINISH, L"Slutför"},
        {TXT_NO_XP, L"Windows XP stöds inte längre."},
        {TXT_NO_VISTA, L"Windows Vista stöds inte längre."},
        {TXT_OS_UNSUPPORTED, L"__PRODUCT_NAME__ does not support your current operating system."},
        {TXT_PATH_INVALID, L"Installationssökvägen är ogiltig."},
        {TXT_NO_SPACE, L"Det finns inte tillräckligt med ledigt utrymme på den valda enheten."},
        {TXT_NEED_64BIT,
         L"Oops! This version of __PRODUCT_NAME__ only works on 64-bit operating system. Please "
         L"download and install the 32-bit version."},
        {TXT_64BIT_ONLY, L"__PRODUCT_NAME__ currently works on 64-bit Windows OS only."},
        {TXT_UNINSTALL_2, L"Avinstallera"},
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
        {TXT_SC_UNINSTALL_DESC, L"Avinstallera __PRODUCT_NAME__"},
        {TXT_LAUNCH, L"Starta"},
        {TXT_AUTO_START, L"Installationen startar automatiskt om XXX sekunder."},
        {TXT_DOWNLOADING_SETUP, L"Hämtar installationsfilen..."},
        {TXT_OFFICIAL, L"officiell"},
    };
}

}  // namespace norvik
