/*
 * Builds the Italian texts for the installer and uninstaller screens and dialogs as a
 * LanguageTable whose rows pair a TXT_ key with a wide string. Each call produces its own table
 * and reads no stored state of its own. The tokens __PRODUCT_NAME__ and XXX stay in the strings
 * verbatim, and nothing in this function fills them in. Most rows are Italian, while
 * TXT_INSTALLING, TXT_OS_UNSUPPORTED, TXT_64BIT_ONLY, TXT_RESTART_NOW and TXT_INSTALLER_OUTDATED
 * hold English text.
 */
#include "text/LanguageTable.h"

namespace norvik {

// A new table is built and handed back by value on every call, so the two WebsiteAddress() calls
// inside run again each time.
LanguageTable ItalianTable() {
    // The braced rows copy-list-initialize the returned LanguageTable, and list-initialization
    // evaluates them left to right, so the TXT_DOWNLOAD_FAILED row calls WebsiteAddress() before
    // the TXT_INSTALLER_OUTDATED row does. In that first row the literals ending 'offline ' and
    // 'da ' merge at compile time, then + appends the address and a final '.', giving '... offline
    // da A.' for an address A. TXT_SELECT_FOLDER asks for a click on OK, the same text this table
    // gives TXT_OK.
    return {
        {TXT_CLICK_TO_INSTALL, L"Installa ora"},
        {TXT_CUSTOM, L"Personalizza"},
        {TXT_ACCEPT, L"Accetto"},
        {TXT_LICENSE, L"Contratto di licenza per l'utente"},
        {TXT_DESKTOP_SHORTCUT, L"Crea un collegamento sul desktop"},
        {TXT_STARTMENU_SHORTCUT, L"Crea un collegamento nel menu Start"},
        {TXT_AUTORUN, L"Esegui all'avvio del sistema"},
        {TXT_JOIN, L"Partecipa"},
        {TXT_UEIP, L"Programma di miglioramento dell'esperienza utente"},
        {TXT_START_PRODUCT, L"Avvia __PRODUCT_NAME__"},
        {TXT_QUIT_CONFIRM, L"Vuoi davvero uscire dall'installazione di __PRODUCT_NAME__?"},
        {TXT_OK, L"OK"},
        {TXT_CANCEL, L"Annulla"},
        {TXT_PRODUCT_RUNNING,
         L"Impossibile procedere con l'installazione perché __PRODUCT_NAME__ è già in esecuzione. "
         L"Chiudilo per riprovare oppure forzane la chiusura."},
        {TXT_TRY_AGAIN, L"Riprova"},
        {TXT_FORCE_CLOSE, L"Forza chiusura"},
        {TXT_QUICK_LAUNCH, L"Crea un'icona di avvio veloce"},
        {TXT_SELECT_FOLDER,
         L"Seleziona una cartella dall'elenco sottostante, quindi fai clic su OK."},
        {TXT_WHATS_NEW, L"Novità"},
        {TXT_YES, L"Sì"},
        {TXT_NO, L"No"},
        {TXT_INSTALLING, L"Installing..."},
        {TXT_UNINSTALL_CONFIRM, L"Vuoi davvero disinstallare?"},
        {TXT_UNINSTALL, L"Disinstalla"},
        {TXT_KEEP_CONFIG, L"Mantieni le mie impostazioni personali."},
        {TXT_UNINSTALLING, L"Disinstallazione in corso..."},
        {TXT_UNINSTALL_DONE, L"Disinstallazione completata! Grazie per il tuo supporto!"},
        {TXT_FINISH, L"Fine"},
        {TXT_NO_XP, L"Windows XP non è più supportato."},
        {TXT_NO_VISTA, L"Windows Vista non è più supportato."},
        {TXT_OS_UNSUPPORTED, L"__PRODUCT_NAME__ does not support your current operating system."},
        {TXT_PATH_INVALID, L"Il percorso di installazione non è valido."},
        {TXT_NO_SPACE, L"Lo spazio libero sull'unità selezionata non è sufficiente."},
        {TXT_NEED_64BIT,
         L"Spiacenti! Questa versione di __PRODUCT_NAME__ funziona solo su sistemi operativi a 64 "
         L"bit. Scarica e installa la versione a 32 bit."},
        {TXT_64BIT_ONLY, L"__PRODUCT_NAME__ currently works on 64-bit Windows OS only."},
        {TXT_UNINSTALL_2, L"Disinstalla"},
        {TXT_SC_UNINSTALL, L"Disinstalla applicazione"},
        {TXT_SC_APPLICATION, L"Applicazione"},
        {TXT_SC_ONLINE, L"Online"},
        {TXT_SC_HOMEPAGE, L"Sito web"},
        {TXT_RESTART_CONFIRM,
         L"Per installare la nuova versione è necessario riavviare il computer. Vuoi davvero "
         L"procedere?"},
        {TXT_RESTART_NOW, L"Restart Now"},
        {TXT_DOWNLOAD_FAILED,
         L"Download non riuscito. Riprova oppure scarica il programma di installazione offline "
         L"da " +
             WebsiteAddress() + L"."},
        {TXT_INSTALLER_OUTDATED,
         L"The Online Installer is out of date, please download the latest version at " +
             WebsiteAddress() + L"."},
        {TXT_DOWNLOADING, L"Download in corso..."},
        {TXT_CHECKING_DATA, L"Verifica dei dati in corso, attendere..."},
        {TXT_GATHERING_INFO, L"Raccolta delle informazioni di download..."},
        {TXT_SC_ONLINE_DESC, L"__PRODUCT_NAME__ sul Web"},
        {TXT_SC_UNINSTALL_DESC, L"Disinstalla __PRODUCT_NAME__"},
        {TXT_LAUNCH, L"Avvia"},
        {TXT_AUTO_START, L"L'installazione inizierà automaticamente tra XXX secondi."},
        {TXT_DOWNLOADING_SETUP, L"Download del file di installazione..."},
        {TXT_OFFICIAL, L"ufficiale"},
    };
}

}  // namespace norvik
