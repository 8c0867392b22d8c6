/*
 * Holds the German texts, selected for primary language 0x07 with widths {105, 190, 105, 450, 180,
 * 180}, in the English key order; a fresh vector is built on each call.
 */
#include "text/LanguageTable.h"

namespace norvik {

// Umlauts and ß sit in wide literals, so the compiler must read this source in its true encoding.
// Word order puts __PRODUCT_NAME__ first in several rows, as in "__PRODUCT_NAME__ starten", so the
// token must be replaced where it stands.
LanguageTable GermanTable() {
    // The download-failure and out-of-date texts end with "herunter: " followed by
    // WebsiteAddress() and a full stop. Each joins two adjacent literals at compile time before
    // the + with the address is applied. The folder prompt ends "auf OK", matching TXT_OK "OK", so
    // FolderChooserAcceptLabel keeps that text for the accept button.
    return {
        {TXT_CLICK_TO_INSTALL, L"Installieren"},
        {TXT_CUSTOM, L"Anpassen"},
        {TXT_ACCEPT, L"Annehmen"},
        {TXT_LICENSE, L"Lizenzvereinbarung"},
        {TXT_DESKTOP_SHORTCUT, L"Desktopverknüpfung erstellen"},
        {TXT_STARTMENU_SHORTCUT, L"Startmenüverknüpfung erstellen"},
        {TXT_AUTORUN, L"Beim Systemstart automatisch ausführen"},
        {TXT_JOIN, L"Teilnehmen"},
        {TXT_UEIP, L"Programm zur Verbesserung der Benutzerfreundlichkeit"},
        {TXT_START_PRODUCT, L"__PRODUCT_NAME__ starten"},
        {TXT_QUIT_CONFIRM, L"Möchten Sie die Installation von __PRODUCT_NAME__ wirklich beenden?"},
        {TXT_OK, L"OK"},
        {TXT_CANCEL, L"Abbrechen"},
        {TXT_PRODUCT_RUNNING,
         L"Die Installation kann nicht fortgesetzt werden, da __PRODUCT_NAME__ bereits ausgeführt "
         L"wird. Bitte schließen Sie das Programm und versuchen Sie es erneut, oder erzwingen Sie "
         L"das Schließen."},
        {TXT_TRY_AGAIN, L"Wiederholen"},
        {TXT_FORCE_CLOSE, L"Schließen erzwingen"},
        {TXT_QUICK_LAUNCH, L"Schnellstartsymbol erstellen"},
        {TXT_SELECT_FOLDER,
         L"Wählen Sie einen Ordner aus der Liste unten aus, und klicken Sie dann auf OK."},
        {TXT_WHATS_NEW, L"Neuigkeiten"},
        {TXT_YES, L"Ja"},
        {TXT_NO, L"Nein"},
        {TXT_INSTALLING, L"Installing..."},
        {TXT_UNINSTALL_CONFIRM, L"Möchten Sie die Deinstallation wirklich durchführen?"},
        {TXT_UNINSTALL, L"Deinstallieren"},
        {TXT_KEEP_CONFIG, L"Meine persönlichen Einstellungen behalten."},
        {TXT_UNINSTALLING, L"Wird deinstalliert..."},
        {TXT_UNINSTALL_DONE, L"Deinstallation abgeschlossen! Vielen Dank für Ihre Unterstützung!"},
        {TXT_FINISH, L"Fertig stellen"},
        {TXT_NO_XP, L"Windows XP wird nicht mehr unterstützt."},
        {TXT_NO_VISTA, L"Windows Vista wird nicht mehr unterstützt."},
        {TXT_OS_UNSUPPORTED, L"__PRODUCT_NAME__ unterstützt Ihr aktuelles Betriebssystem nicht."},
        {TXT_PATH_INVALID, L"Der Installationspfad ist ungültig."},
        {TXT_NO_SPACE, L"Auf dem ausgewählten Laufwerk ist nicht genügend Speicherplatz frei."},
        {TXT_NEED_64BIT,
         L"Hoppla! Diese Version von __PRODUCT_NAME__ läuft nur auf einem 64-Bit-Betriebssystem. "
         L"Bitte laden Sie die 32-Bit-Version herunter und installieren Sie diese."},
        {TXT_64BIT_ONLY, L"__PRODUCT_NAME__ currently works on 64-bit Windows OS only."},
        {TXT_UNINSTALL_2, L"Deinstallieren"},
        {TXT_SC_UNINSTALL, L"Anwendung deinstallieren"},
        {TXT_SC_APPLICATION, L"Anwendung"},
        {TXT_SC_ONLINE, L"Online"},
        {TXT_SC_HOMEPAGE, L"Startseite"},
        {TXT_RESTART_CONFIRM,
         L"Zur Installation der neuen Version muss der Computer neu gestartet werden. Möchten Sie "
         L"wirklich fortfahren?"},
        {TXT_RESTART_NOW, L"Jetzt neu starten"},
        {TXT_DOWNLOAD_FAILED,
         L"Download fehlgeschlagen. Bitte versuchen Sie es erneut oder laden Sie das "
         L"Offline-Installationsprogramm herunter: " +
             WebsiteAddress() + L"."},
        {TXT_INSTALLER_OUTDATED,
         L"Das Online-Installationsprogramm ist veraltet. Bitte laden Sie die neueste Version "
         L"herunter: " +
             WebsiteAddress() + L"."},
        {TXT_DOWNLOADING, L"Wird heruntergeladen..."},
        {TXT_CHECKING_DATA, L"Daten werden geprüft, bitte warten..."},
        {TXT_GATHERING_INFO, L"Downloadinformationen werden abgerufen..."},
        {TXT_SC_ONLINE_DESC, L"__PRODUCT_NAME__ im Internet"},
        {TXT_SC_UNINSTALL_DESC, L"__PRODUCT_NAME__ deinstallieren"},
        {TXT_LAUNCH, L"Launch"},
        {TXT_AUTO_START, L"Die Installation startet automatisch in XXX Sekunden."},
        {TXT_DOWNLOADING_SETUP, L"Setup-Datei wird heruntergeladen..."},
        {TXT_OFFICIAL, L"official"},
    };
}

}  // namespace norvik
