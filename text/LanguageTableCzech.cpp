/*
 * Holds the Czech texts that SelectLanguageProfile pairs, for primary language 0x05, with the
 * option-page widths {90, 270, 90, 360, 300, 180}. Rows follow the English key order and keep the
 * __PRODUCT_NAME__ and XXX tokens as written, leaving their substitution to whoever shows the
 * text.
 */
#include "text/LanguageTable.h"

namespace norvik {

// The wide literals hold accented letters, so the compiler must read this source in its true
// encoding or the texts come out garbled. The prompt under TXT_SELECT_FOLDER names "OK", which
// equals TXT_OK here, so FolderChooserAcceptLabel keeps the table's own OK text.
LanguageTable CzechTable() {
    // A fresh vector is built on every call, calling WebsiteAddress each time for the
    // download-failure and out-of-date rows. The literal-plus-address concatenation compiles
    // because WebsiteAddress returns a std::wstring. If a key is given twice the later row wins,
    // so a new row belongs once, at its key's place in the English order.
    return {
        {TXT_CLICK_TO_INSTALL, L"Klikněte pro instalaci"},
        {TXT_CUSTOM, L"Vlastní"},
        {TXT_ACCEPT, L"Přijímám"},
        {TXT_LICENSE, L"Licenční smlouva s uživatelem"},
        {TXT_DESKTOP_SHORTCUT, L"Vytvořit zástupce na ploše"},
        {TXT_STARTMENU_SHORTCUT, L"Vytvořit zástupce v nabídce Start"},
        {TXT_AUTORUN, L"Spouštět automaticky se systémem"},
        {TXT_JOIN, L"Přidat se"},
        {TXT_UEIP, L"Program zlepšování uživatelského prostředí"},
        {TXT_START_PRODUCT, L"Spustit __PRODUCT_NAME__"},
        {TXT_QUIT_CONFIRM, L"Opravdu chcete ukončit instalaci aplikace __PRODUCT_NAME__?"},
        {TXT_OK, L"OK"},
        {TXT_CANCEL, L"Zrušit"},
        {TXT_PRODUCT_RUNNING,
         L"Instalaci nelze provést, protože aplikace __PRODUCT_NAME__ je již spuštěna. Zavřete ji "
         L"a zkuste to znovu, nebo ji ukončete vynuceně."},
        {TXT_TRY_AGAIN, L"Zkusit znovu"},
        {TXT_FORCE_CLOSE, L"Vynutit ukončení"},
        {TXT_QUICK_LAUNCH, L"Vytvořit ikonu na panelu Snadné spuštění"},
        {TXT_SELECT_FOLDER, L"Vyberte složku ze seznamu níže a klikněte na OK."},
        {TXT_WHATS_NEW, L"Co je nového"},
        {TXT_YES, L"Ano"},
        {TXT_NO, L"Ne"},
        {TXT_INSTALLING, L"Probíhá instalace..."},
        {TXT_UNINSTALL_CONFIRM, L"Opravdu chcete aplikaci odinstalovat?"},
        {TXT_UNINSTALL, L"Odinstalovat"},
        {TXT_KEEP_CONFIG, L"Zachovat moje osobní nastavení."},
        {TXT_UNINSTALLING, L"Probíhá odinstalace..."},
        {TXT_UNINSTALL_DONE, L"Odinstalace byla dokončena! Děkujeme za vaši podporu!"},
        {TXT_FINISH, L"Dokončit"},
        {TXT_NO_XP, L"Systém Windows XP již není podporován."},
        {TXT_NO_VISTA, L"Systém Windows Vista již není podporován."},
        {TXT_OS_UNSUPPORTED, L"__PRODUCT_NAME__ does not support your current operating system."},
        {TXT_PATH_INVALID, L"Instalační cesta je neplatná."},
        {TXT_NO_SPACE, L"Na vybrané jednotce není dostatek volného místa."},
        {TXT_NEED_64BIT,
         L"Jejda! Tato verze aplikace __PRODUCT_NAME__ funguje pouze v 64bitovém operačním "
         L"systému. Stáhněte si a nainstalujte 32bitovou verzi."},
        {TXT_64BIT_ONLY, L"__PRODUCT_NAME__ currently works on 64-bit Windows OS only."},
        {TXT_UNINSTALL_2, L"Odinstalovat"},
        {TXT_SC_UNINSTALL, L"Odinstalovat aplikaci"},
        {TXT_SC_APPLICATION, L"Aplikace"},
        {TXT_SC_ONLINE, L"Online"},
        {TXT_SC_HOMEPAGE, L"Domovská stránka"},
        {TXT_RESTART_CONFIRM,
         L"Pro instalaci nové verze je nutné restartovat počítač. Opravdu chcete pokračovat?"},
        {TXT_RESTART_NOW, L"Restartovat nyní"},
        {TXT_DOWNLOAD_FAILED,
         L"Stahování se nezdařilo. Zkuste to znovu nebo si stáhněte offline instalátor z " +
             WebsiteAddress() + L"."},
        {TXT_INSTALLER_OUTDATED,
         L"The Online Installer is out of date, please download the latest version at " +
             WebsiteAddress() + L"."},
        {TXT_DOWNLOADING, L"Stahování..."},
        {TXT_CHECKING_DATA, L"Kontrola dat, čekejte prosím..."},
        {TXT_GATHERING_INFO, L"Získávání informací o stahování..."},
        {TXT_SC_ONLINE_DESC, L"__PRODUCT_NAME__ Online"},
        {TXT_SC_UNINSTALL_DESC, L"Odinstalovat __PRODUCT_NAME__"},
        {TXT_LAUNCH, L"Spustit"},
        {TXT_AUTO_START, L"Instalace se automaticky spustí za XXX s."},
        {TXT_DOWNLOADING_SETUP, L"Stahování instalačního souboru..."},
        {TXT_OFFICIAL, L"oficiální"},
    };
}

}  // namespace norvik
