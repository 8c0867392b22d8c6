/*
 * Fills a LanguageTable with Norwegian texts for the installer and uninstaller, one row per TXT_
 * key, returned fresh from each call with no state kept between calls. Many rows hold English
 * text, among them TXT_INSTALLING, TXT_OS_UNSUPPORTED, the 64-bit notices, the shortcut labels,
 * the restart prompt and the download messages. The placeholders __PRODUCT_NAME__ and XXX are kept
 * literally and are not replaced here. Two rows concatenate WebsiteAddress() into the message at
 * run time, so those strings depend on what that call returns when the table is built.
 */
#include "text/LanguageTable.h"

namespace norvik {

// Has no rows for the last two keys: they keep their English texts.
LanguageTable NorwegianTable() {
    // The return copy-list-initializes LanguageTable from the rows, which are evaluated left to
    // right. Joined literal pieces need their own spacing: 'Lukk ' ends in a space, so
    // TXT_PRODUCT_RUNNING reads 'Lukk programmet', and 'Please ' does the same in TXT_NEED_64BIT.
    // The trailing comma after the last row is allowed in a braced list, so a row can be appended
    // without editing the one before it. TXT_SELECT_FOLDER asks for a click on OK, the text this
    // table gives TXT_OK.
    return {
        {TXT_CLICK_TO_INSTALL, L"Installer nå"},
        {TXT_CUSTOM, L"Tilpass"},
        {TXT_ACCEPT, L"Godta"},
        {TXT_LICENSE, L"Lisensavtale"},
        {TXT_DESKTOP_SHORTCUT, L"Opprett snarvei på skrivebordet"},
        {TXT_STARTMENU_SHORTCUT, L"Opprett snarvei på Start-menyen"},
        {TXT_AUTORUN, L"Kjør automatisk ved oppstart"},
        {TXT_JOIN, L"Bli med"},
        {TXT_UEIP, L"Program for forbedring av brukeropplevelsen"},
        {TXT_START_PRODUCT, L"Åpne __PRODUCT_NAME__"},
        {TXT_QUIT_CONFIRM,
         L"Er du sikker på at du vil avbryte installasjonen av __PRODUCT_NAME__?"},
        {TXT_OK, L"OK"},
        {TXT_CANCEL, L"Avbryt"},
        {TXT_PRODUCT_RUNNING,
         L"Installasjonen kan ikke fortsette fordi __PRODUCT_NAME__ allerede kjører. Lukk "
         L"programmet og prøv igjen, eller tving det til å lukkes."},
        {TXT_TRY_AGAIN, L"Prøv igjen"},
        {TXT_FORCE_CLOSE, L"Tving lukking"},
        {TXT_QUICK_LAUNCH, L"Opprett et hurtigstartikon"},
        {TXT_SELECT_FOLDER, L"Velg en mappe fra listen nedenfor, og klikk deretter OK."},
        {TXT_WHATS_NEW, L"Nyheter"},
        {TXT_YES, L"Ja"},
        {TXT_NO, L"Nei"},
        {TXT_INSTALLING, L"Installing..."},
        {TXT_UNINSTALL_CONFIRM, L"Er du sikker på at du vil avinstallere?"},
        {TXT_UNINSTALL, L"Avinstaller"},
        {TXT_KEEP_CONFIG, L"Behold mine personlige innstillinger."},
        {TXT_UNINSTALLING, L"Avinstallerer..."},
        {TXT_UNINSTALL_DONE, L"Avinstallasjonen er fullført! Takk for støtten!"},
        {TXT_FINISH, L"Fullfør"},
        {TXT_NO_XP, L"Windows XP støttes ikke lenger."},
        {TXT_NO_VISTA, L"Windows Vista støttes ikke lenger."},
        {TXT_OS_UNSUPPORTED, L"__PRODUCT_NAME__ does not support your current operating system."},
        {TXT_PATH_INVALID, L"Installasjonsbanen er ugyldig."},
        {TXT_NO_SPACE, L"Det er ikke nok ledig plass på den valgte stasjonen."},
        {TXT_NEED_64BIT,
         L"Oops! This version of __PRODUCT_NAME__ only works on 64-bit operating system. Please "
         L"download and install the 32-bit version."},
        {TXT_64BIT_ONLY, L"__PRODUCT_NAME__ currently works on 64-bit Windows OS only."},
        {TXT_UNINSTALL_2, L"Avinstaller"},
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
        {TXT_SC_UNINSTALL_DESC, L"Avinstaller __PRODUCT_NAME__"},
        {TXT_LAUNCH, L"Launch"},
        {TXT_AUTO_START, L"Installation will start automatically in XXX seconds."},
    };
}

}  // namespace norvik
