/*
 * Holds the English texts, the base the other tables are read against. Its rows set the key order
 * the others follow, and a key another table leaves out keeps the text given here.
 */
#include "text/LanguageTable.h"

namespace norvik {

// SelectLanguageProfile hands this table, with widths {75, 165, 55, 320, 240, 180}, to every
// language id whose primary language is neither Chinese nor listed, such as 0x0409.
LanguageTable EnglishTable() {
    // The __PRODUCT_NAME__ and XXX tokens stay in the texts for later substitution. The folder
    // prompt names "OK", which equals TXT_OK, so the accept label stays this table's OK text.
    // TXT_DOWNLOAD_FAILED and TXT_INSTALLER_OUTDATED end with WebsiteAddress() and a full stop,
    // built anew on each call, and the whole vector is returned by value.
    return {
        {TXT_CLICK_TO_INSTALL, L"Click to Install"},
        {TXT_CUSTOM, L"Custom"},
        {TXT_ACCEPT, L"Accept"},
        {TXT_LICENSE, L"User License Agreement"},
        {TXT_DESKTOP_SHORTCUT, L"Create a desktop shortcut"},
        {TXT_STARTMENU_SHORTCUT, L"Create a Start Menu shortcut"},
        {TXT_AUTORUN, L"Auto-run on System Startup"},
        {TXT_JOIN, L"Join"},
        {TXT_UEIP, L"User Experience Improvement Program"},
        {TXT_START_PRODUCT, L"Start __PRODUCT_NAME__"},
        {TXT_QUIT_CONFIRM, L"Are you sure you want to quit __PRODUCT_NAME__ installation?"},
        {TXT_OK, L"OK"},
        {TXT_CANCEL, L"Cancel"},
        {TXT_PRODUCT_RUNNING,
         L"Cannot proceed with the installation as __PRODUCT_NAME__ is already running. Please "
         L"close it to try again or force close."},
        {TXT_TRY_AGAIN, L"Try Again"},
        {TXT_FORCE_CLOSE, L"Force Close"},
        {TXT_QUICK_LAUNCH, L"Create a Quick Launch icon"},
        {TXT_SELECT_FOLDER, L"Select a folder from the list below, and then click OK."},
        {TXT_WHATS_NEW, L"What's new"},
        {TXT_YES, L"Yes"},
        {TXT_NO, L"No"},
        {TXT_INSTALLING, L"Installing..."},
        {TXT_UNINSTALL_CONFIRM, L"Are you sure you want to uninstall?"},
        {TXT_UNINSTALL, L"Uninstall"},
        {TXT_KEEP_CONFIG, L"Keep my personal configurations."},
        {TXT_UNINSTALLING, L"Uninstalling..."},
        {TXT_UNINSTALL_DONE, L"Uninstallation complete! Thanks for your support!"},
        {TXT_FINISH, L"Finish"},
        {TXT_NO_XP, L"Windows XP is not suppoeted anymore."},
        {TXT_NO_VISTA, L"Windows Vista is not supported anymore."},
        {TXT_OS_UNSUPPORTED, L"__PRODUCT_NAME__ does not support your current operating system."},
        {TXT_PATH_INVALID, L"The installation path is invalid."},
        {TXT_NO_SPACE, L"There is not enough free space on the selected drive."},
        {TXT_NEED_64BIT,
         L"Oops! This version of __PRODUCT_NAME__ only works on 64-bit operating system. Please "
         L"download and install the 32-bit version."},
        {TXT_64BIT_ONLY, L"__PRODUCT_NAME__ currently works on 64-bit Windows OS only."},
        {TXT_UNINSTALL_2, L"Uninstall"},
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
        {TXT_SC_UNINSTALL_DESC, L"Uninstall __PRODUCT_NAME__"},
        {TXT_LAUNCH, L"Launch"},
        {TXT_AUTO_START, L"Installation will start automatically in XXX seconds."},
        {TXT_DOWNLOADING_SETUP, L"Downloading setup file..."},
        {TXT_OFFICIAL, L"official"},
    };
}

}  // namespace norvik
