/*
 * Holds the French texts that SelectLanguageProfile selects for primary language 0x0C, with widths
 * {85, 220, 90, 420, 300, 180}, in the English key order.
 */
#include "text/LanguageTable.h"

namespace norvik {

// Accented letters such as é and è sit in wide literals, so the source must be compiled in its
// real encoding. The space before ? and ! follows French punctuation and is part of each text.
LanguageTable FrenchTable() {
    // Long texts are two adjacent literals that the compiler joins before the + with
    // WebsiteAddress() is applied, so the address follows "depuis " and "sur " directly, then a
    // full stop. The prompt "cliquez sur OK" contains TXT_OK "OK", so FolderChooserAcceptLabel
    // keeps that text. XXX in TXT_AUTO_START stays as written.
    return {
        {TXT_CLICK_TO_INSTALL, L"Cliquez pour installer"},
        {TXT_CUSTOM, L"Personnaliser"},
        {TXT_ACCEPT, L"Accepter"},
        {TXT_LICENSE, L"Contrat de licence utilisateur"},
        {TXT_DESKTOP_SHORTCUT, L"Créer un raccourci sur le bureau"},
        {TXT_STARTMENU_SHORTCUT, L"Créer un raccourci dans le menu Démarrer"},
        {TXT_AUTORUN, L"Lancer au démarrage du système"},
        {TXT_JOIN, L"Participer"},
        {TXT_UEIP, L"Programme d'amélioration de l'expérience utilisateur"},
        {TXT_START_PRODUCT, L"Démarrer __PRODUCT_NAME__"},
        {TXT_QUIT_CONFIRM, L"Voulez-vous vraiment quitter l'installation de __PRODUCT_NAME__ ?"},
        {TXT_OK, L"OK"},
        {TXT_CANCEL, L"Annuler"},
        {TXT_PRODUCT_RUNNING,
         L"Impossible de poursuivre l'installation, car __PRODUCT_NAME__ est déjà en cours "
         L"d'exécution. Fermez-le pour réessayer ou forcez sa fermeture."},
        {TXT_TRY_AGAIN, L"Réessayer"},
        {TXT_FORCE_CLOSE, L"Forcer la fermeture"},
        {TXT_QUICK_LAUNCH, L"Créer une icône de lancement rapide"},
        {TXT_SELECT_FOLDER,
         L"Sélectionnez un dossier dans la liste ci-dessous, puis cliquez sur OK."},
        {TXT_WHATS_NEW, L"Nouveautés"},
        {TXT_YES, L"Oui"},
        {TXT_NO, L"Non"},
        {TXT_INSTALLING, L"Installing..."},
        {TXT_UNINSTALL_CONFIRM, L"Voulez-vous vraiment désinstaller ?"},
        {TXT_UNINSTALL, L"Désinstaller"},
        {TXT_KEEP_CONFIG, L"Conserver mes paramètres personnels."},
        {TXT_UNINSTALLING, L"Désinstallation..."},
        {TXT_UNINSTALL_DONE, L"Désinstallation terminée ! Merci pour votre soutien !"},
        {TXT_FINISH, L"Terminer"},
        {TXT_NO_XP, L"Windows XP n'est plus pris en charge."},
        {TXT_NO_VISTA, L"Windows Vista n'est plus pris en charge."},
        {TXT_OS_UNSUPPORTED,
         L"__PRODUCT_NAME__ ne prend pas en charge votre système d'exploitation actuel."},
        {TXT_PATH_INVALID, L"Le chemin d'installation n'est pas valide."},
        {TXT_NO_SPACE, L"L'espace libre sur le lecteur sélectionné est insuffisant."},
        {TXT_NEED_64BIT,
         L"Oups ! Cette version de __PRODUCT_NAME__ fonctionne uniquement sur un système "
         L"d'exploitation 64 bits. Veuillez télécharger et installer la version 32 bits."},
        {TXT_64BIT_ONLY,
         L"__PRODUCT_NAME__ fonctionne actuellement uniquement sur Windows 64 bits."},
        {TXT_UNINSTALL_2, L"Désinstaller"},
        {TXT_SC_UNINSTALL, L"Désinstaller l'application"},
        {TXT_SC_APPLICATION, L"Application"},
        {TXT_SC_ONLINE, L"En ligne"},
        {TXT_SC_HOMEPAGE, L"Page d'accueil"},
        {TXT_RESTART_CONFIRM,
         L"Vous devez redémarrer votre ordinateur pour installer la nouvelle version. Voulez-vous "
         L"vraiment continuer ?"},
        {TXT_RESTART_NOW, L"Redémarrer maintenant"},
        {TXT_DOWNLOAD_FAILED,
         L"Échec du téléchargement. Veuillez réessayer ou télécharger le programme d'installation "
         L"hors ligne depuis " +
             WebsiteAddress() + L"."},
        {TXT_INSTALLER_OUTDATED,
         L"Le programme d'installation en ligne est obsolète. Veuillez télécharger la dernière "
         L"version sur " +
             WebsiteAddress() + L"."},
        {TXT_DOWNLOADING, L"Téléchargement..."},
        {TXT_CHECKING_DATA, L"Vérification des données, veuillez patienter..."},
        {TXT_GATHERING_INFO, L"Collecte des informations de téléchargement..."},
        {TXT_SC_ONLINE_DESC, L"__PRODUCT_NAME__ en ligne"},
        {TXT_SC_UNINSTALL_DESC, L"Désinstaller __PRODUCT_NAME__"},
        {TXT_LAUNCH, L"Launch"},
        {TXT_AUTO_START, L"L'installation démarrera automatiquement dans XXX secondes."},
        {TXT_DOWNLOADING_SETUP, L"Téléchargement du fichier d'installation..."},
        {TXT_OFFICIAL, L"officielle"},
    };
}

}  // namespace norvik
