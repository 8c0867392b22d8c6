/*
 * Holds the Dutch texts, chosen for primary language 0x13 with widths {103, 260, 103, 360, 180,
 * 180}, in the English key order.
 */
#include "text/LanguageTable.h"

namespace norvik {

// TXT_OK is "Oké" but the folder prompt says "klik op OK". FolderChooserAcceptLabel finds no "Oké"
// in the prompt, sees the plain "OK" and labels the accept button "OK" rather than "Oké", so
// changing either text changes that label. The é is a non-ASCII character in a wide literal, so
// the source encoding must be read correctly.
LanguageTable DutchTable() {
    // The product token sits at different places across languages: "__PRODUCT_NAME__ starten" here
    // against "Start __PRODUCT_NAME__" in English, so it has to be substituted in place, not
    // prepended. The two rows ending in WebsiteAddress() are built on each call, so the table is
    // rebuilt every time rather than held as constant data, and each call returns an independent
    // vector.
    return {
        {TXT_CLICK_TO_INSTALL, L"Installeren"},
        {TXT_CUSTOM, L"Aangepast"},
        {TXT_ACCEPT, L"Akkoord"},
        {TXT_LICENSE, L"Gebruiksrechtovereenkomst"},
        {TXT_DESKTOP_SHORTCUT, L"Snelkoppeling op het bureaublad maken"},
        {TXT_STARTMENU_SHORTCUT, L"Snelkoppeling in het menu Start maken"},
        {TXT_AUTORUN, L"Automatisch starten met het systeem"},
        {TXT_JOIN, L"Deelnemen"},
        {TXT_UEIP, L"Programma voor een betere gebruikerservaring"},
        {TXT_START_PRODUCT, L"__PRODUCT_NAME__ starten"},
        {TXT_QUIT_CONFIRM,
         L"Weet u zeker dat u de installatie van __PRODUCT_NAME__ wilt afbreken?"},
        {TXT_OK, L"Oké"},
        {TXT_CANCEL, L"Annuleren"},
        {TXT_PRODUCT_RUNNING,
         L"De installatie kan niet doorgaan omdat __PRODUCT_NAME__ al actief is. Sluit het "
         L"programma en probeer het opnieuw, of forceer het afsluiten."},
        {TXT_TRY_AGAIN, L"Opnieuw"},
        {TXT_FORCE_CLOSE, L"Geforceerd afsluiten"},
        {TXT_QUICK_LAUNCH, L"Pictogram voor Snel starten maken"},
        {TXT_SELECT_FOLDER, L"Selecteer een map in de onderstaande lijst en klik op OK."},
        {TXT_WHATS_NEW, L"Wat is er nieuw"},
        {TXT_YES, L"Ja"},
        {TXT_NO, L"Nee"},
        {TXT_INSTALLING, L"Installing..."},
        {TXT_UNINSTALL_CONFIRM, L"Weet u zeker dat u de installatie ongedaan wilt maken?"},
        {TXT_UNINSTALL, L"Verwijderen"},
        {TXT_KEEP_CONFIG, L"Mijn persoonlijke instellingen behouden."},
        {TXT_UNINSTALLING, L"Bezig met verwijderen..."},
        {TXT_UNINSTALL_DONE, L"Verwijderen voltooid! Bedankt voor uw steun!"},
        {TXT_FINISH, L"Voltooien"},
        {TXT_NO_XP, L"Windows XP wordt niet meer ondersteund."},
        {TXT_NO_VISTA, L"Windows Vista wordt niet meer ondersteund."},
        {TXT_OS_UNSUPPORTED, L"__PRODUCT_NAME__ does not support your current operating system."},
        {TXT_PATH_INVALID, L"Het installatiepad is ongeldig."},
        {TXT_NO_SPACE, L"Er is niet genoeg vrije ruimte op het geselecteerde station."},
        {TXT_NEED_64BIT,
         L"Oops! This version of __PRODUCT_NAME__ only works on 64-bit operating system. Please "
         L"download and install the 32-bit version."},
        {TXT_64BIT_ONLY, L"__PRODUCT_NAME__ currently works on 64-bit Windows OS only."},
        {TXT_UNINSTALL_2, L"Verwijderen"},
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
        {TXT_SC_UNINSTALL_DESC, L"__PRODUCT_NAME__ verwijderen"},
        {TXT_LAUNCH, L"Launch"},
        {TXT_AUTO_START, L"Installation will start automatically in XXX seconds."},
        {TXT_DOWNLOADING_SETUP, L"Downloading setup file..."},
        {TXT_OFFICIAL, L"official"},
    };
}

}  // namespace norvik
