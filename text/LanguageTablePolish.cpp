/*
 * Produces the Polish interface texts of the installer and uninstaller as a LanguageTable built
 * from TXT_-keyed wide strings, anew on each call and without stored state. The tokens
 * __PRODUCT_NAME__ and XXX are left untouched in the strings. TXT_OS_UNSUPPORTED, TXT_NEED_64BIT,
 * TXT_64BIT_ONLY, TXT_INSTALLER_OUTDATED and the TXT_SC_UNINSTALL, TXT_SC_APPLICATION and
 * TXT_SC_HOMEPAGE labels hold English text, while the rest are Polish.
 */
#include "text/LanguageTable.h"

namespace norvik {

// Returns by value, rebuilding every row and calling WebsiteAddress() twice per call.
LanguageTable PolishTable() {
    // Copy-list-initializes the returned table from the braced rows, evaluated left to right. In
    // TXT_DOWNLOAD_FAILED the pieces ending 'ze ' and 'strony ' fuse at compile time, then +
    // appends the address and '.', so an address A gives '... offline ze strony A.'.
    // TXT_AUTO_START shortens seconds to 's.', so were XXX set to 5 it would read 'za 5 s.', while
    // the row itself stores XXX. TXT_SELECT_FOLDER tells the user to click OK, the same text this
    // table gives TXT_OK.
    return {
        {TXT_CLICK_TO_INSTALL, L"Zainstaluj"},
        {TXT_CUSTOM, L"Dostosuj"},
        {TXT_ACCEPT, L"Akceptuj"},
        {TXT_LICENSE, L"Umowa licencyjna użytkownika"},
        {TXT_DESKTOP_SHORTCUT, L"Utwórz skrót na pulpicie"},
        {TXT_STARTMENU_SHORTCUT, L"Utwórz skrót w menu Start"},
        {TXT_AUTORUN, L"Uruchamiaj automatycznie przy starcie systemu"},
        {TXT_JOIN, L"Dołącz"},
        {TXT_UEIP, L"Program poprawy jakości obsługi klienta"},
        {TXT_START_PRODUCT, L"Uruchom __PRODUCT_NAME__"},
        {TXT_QUIT_CONFIRM, L"Czy na pewno chcesz przerwać instalację programu __PRODUCT_NAME__?"},
        {TXT_OK, L"OK"},
        {TXT_CANCEL, L"Anuluj"},
        {TXT_PRODUCT_RUNNING,
         L"Nie można kontynuować instalacji, ponieważ program __PRODUCT_NAME__ jest już "
         L"uruchomiony. Zamknij go i spróbuj ponownie lub wymuś zamknięcie."},
        {TXT_TRY_AGAIN, L"Ponów próbę"},
        {TXT_FORCE_CLOSE, L"Wymuś zamknięcie"},
        {TXT_QUICK_LAUNCH, L"Utwórz ikonę szybkiego uruchamiania"},
        {TXT_SELECT_FOLDER, L"Wybierz folder z poniższej listy, a następnie kliknij OK."},
        {TXT_WHATS_NEW, L"Co nowego"},
        {TXT_YES, L"Tak"},
        {TXT_NO, L"Nie"},
        {TXT_INSTALLING, L"Instalowanie..."},
        {TXT_UNINSTALL_CONFIRM, L"Czy na pewno chcesz odinstalować program?"},
        {TXT_UNINSTALL, L"Odinstaluj"},
        {TXT_KEEP_CONFIG, L"Zachowaj moje ustawienia osobiste."},
        {TXT_UNINSTALLING, L"Odinstalowywanie..."},
        {TXT_UNINSTALL_DONE, L"Dezinstalacja zakończona! Dziękujemy za wsparcie!"},
        {TXT_FINISH, L"Zakończ"},
        {TXT_NO_XP, L"System Windows XP nie jest już obsługiwany."},
        {TXT_NO_VISTA, L"System Windows Vista nie jest już obsługiwany."},
        {TXT_OS_UNSUPPORTED, L"__PRODUCT_NAME__ does not support your current operating system."},
        {TXT_PATH_INVALID, L"Ścieżka instalacji jest nieprawidłowa."},
        {TXT_NO_SPACE, L"Na wybranym dysku jest za mało wolnego miejsca."},
        {TXT_NEED_64BIT,
         L"Oops! This version of __PRODUCT_NAME__ only works on 64-bit operating system. Please "
         L"download and install the 32-bit version."},
        {TXT_64BIT_ONLY, L"__PRODUCT_NAME__ currently works on 64-bit Windows OS only."},
        {TXT_UNINSTALL_2, L"Odinstaluj"},
        {TXT_SC_UNINSTALL, L"Uninstall Application"},
        {TXT_SC_APPLICATION, L"Application"},
        {TXT_SC_ONLINE, L"Online"},
        {TXT_SC_HOMEPAGE, L"Homepage"},
        {TXT_RESTART_CONFIRM,
         L"Aby zainstalować nową wersję, musisz ponownie uruchomić komputer. Czy na pewno chcesz "
         L"kontynuować?"},
        {TXT_RESTART_NOW, L"Uruchom ponownie teraz"},
        {TXT_DOWNLOAD_FAILED,
         L"Pobieranie nie powiodło się. Spróbuj ponownie lub pobierz instalator offline ze "
         L"strony " +
             WebsiteAddress() + L"."},
        {TXT_INSTALLER_OUTDATED,
         L"The Online Installer is out of date, please download the latest version at " +
             WebsiteAddress() + L"."},
        {TXT_DOWNLOADING, L"Pobieranie..."},
        {TXT_CHECKING_DATA, L"Sprawdzanie danych, proszę czekać..."},
        {TXT_GATHERING_INFO, L"Zbieranie informacji o pobieraniu..."},
        {TXT_SC_ONLINE_DESC, L"__PRODUCT_NAME__ w internecie"},
        {TXT_SC_UNINSTALL_DESC, L"Odinstaluj __PRODUCT_NAME__"},
        {TXT_LAUNCH, L"Uruchom"},
        {TXT_AUTO_START, L"Instalacja rozpocznie się automatycznie za XXX s."},
        {TXT_DOWNLOADING_SETUP, L"Pobieranie pliku instalacyjnego..."},
        {TXT_OFFICIAL, L"oficjalna"},
    };
}

}  // namespace norvik
