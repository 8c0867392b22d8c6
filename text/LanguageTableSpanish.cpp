/*
 * Returns the Spanish installer and uninstaller texts as a LanguageTable, one TXT_ key and wide
 * string per row, built anew on every call without stored state. The tokens __PRODUCT_NAME__ and
 * XXX are kept as literal text. TXT_OS_UNSUPPORTED, TXT_64BIT_ONLY and TXT_INSTALLER_OUTDATED hold
 * English text, while the other rows are Spanish.
 */
#include "text/LanguageTable.h"

namespace norvik {

// Hands back a table by value; each call rebuilds all rows and calls WebsiteAddress() twice.
LanguageTable SpanishTable() {
    // The rows copy-list-initialize the returned LanguageTable and are evaluated left to right.
    // TXT_OK here is 'Aceptar', and TXT_SELECT_FOLDER tells the user to click 'Aceptar', so those
    // two rows have to change together. In TXT_DOWNLOAD_FAILED the pieces ending 'sin conexión '
    // and 'desde ' join at compile time, then + appends the address and '.', giving '... sin
    // conexión desde A.' for an address A. The split literal in TXT_NEED_64BIT relies on '64 '
    // ending in a space to read '64 bits'.
    return {
        {TXT_CLICK_TO_INSTALL, L"Instalar"},
        {TXT_CUSTOM, L"Personalizar"},
        {TXT_ACCEPT, L"Acepto"},
        {TXT_LICENSE, L"Contrato de licencia de usuario"},
        {TXT_DESKTOP_SHORTCUT, L"Crear un acceso directo en el escritorio"},
        {TXT_STARTMENU_SHORTCUT, L"Crear un acceso directo en el menú Inicio"},
        {TXT_AUTORUN, L"Ejecutar al iniciar el sistema"},
        {TXT_JOIN, L"Unirme"},
        {TXT_UEIP, L"Programa de mejora de la experiencia del usuario"},
        {TXT_START_PRODUCT, L"Iniciar __PRODUCT_NAME__"},
        {TXT_QUIT_CONFIRM, L"¿Seguro que desea salir de la instalación de __PRODUCT_NAME__?"},
        {TXT_OK, L"Aceptar"},
        {TXT_CANCEL, L"Cancelar"},
        {TXT_PRODUCT_RUNNING,
         L"No se puede continuar con la instalación porque __PRODUCT_NAME__ ya se está "
         L"ejecutando. Ciérrelo para volver a intentarlo o fuerce el cierre."},
        {TXT_TRY_AGAIN, L"Reintentar"},
        {TXT_FORCE_CLOSE, L"Forzar cierre"},
        {TXT_QUICK_LAUNCH, L"Crear un icono de inicio rápido"},
        {TXT_SELECT_FOLDER,
         L"Seleccione una carpeta de la lista siguiente y haga clic en Aceptar."},
        {TXT_WHATS_NEW, L"Novedades"},
        {TXT_YES, L"Sí"},
        {TXT_NO, L"No"},
        {TXT_INSTALLING, L"Instalando..."},
        {TXT_UNINSTALL_CONFIRM, L"¿Seguro que desea desinstalar?"},
        {TXT_UNINSTALL, L"Desinstalar"},
        {TXT_KEEP_CONFIG, L"Conservar mi configuración personal."},
        {TXT_UNINSTALLING, L"Desinstalando..."},
        {TXT_UNINSTALL_DONE, L"¡Desinstalación completada! ¡Gracias por su apoyo!"},
        {TXT_FINISH, L"Finalizar"},
        {TXT_NO_XP, L"Windows XP ya no es compatible."},
        {TXT_NO_VISTA, L"Windows Vista ya no es compatible."},
        {TXT_OS_UNSUPPORTED, L"__PRODUCT_NAME__ does not support your current operating system."},
        {TXT_PATH_INVALID, L"La ruta de instalación no es válida."},
        {TXT_NO_SPACE, L"No hay suficiente espacio libre en la unidad seleccionada."},
        {TXT_NEED_64BIT,
         L"¡Vaya! Esta versión de __PRODUCT_NAME__ solo funciona en sistemas operativos de 64 "
         L"bits. Descargue e instale la versión de 32 bits."},
        {TXT_64BIT_ONLY, L"__PRODUCT_NAME__ currently works on 64-bit Windows OS only."},
        {TXT_UNINSTALL_2, L"Desinstalar"},
        {TXT_SC_UNINSTALL, L"Desinstalar aplicación"},
        {TXT_SC_APPLICATION, L"Aplicación"},
        {TXT_SC_ONLINE, L"En línea"},
        {TXT_SC_HOMEPAGE, L"Página principal"},
        {TXT_RESTART_CONFIRM,
         L"Debe reiniciar el equipo para instalar la nueva versión. ¿Seguro que desea continuar?"},
        {TXT_RESTART_NOW, L"Reiniciar ahora"},
        {TXT_DOWNLOAD_FAILED,
         L"Error en la descarga. Vuelva a intentarlo o descargue el instalador sin conexión "
         L"desde " +
             WebsiteAddress() + L"."},
        {TXT_INSTALLER_OUTDATED,
         L"The Online Installer is out of date, please download the latest version at " +
             WebsiteAddress() + L"."},
        {TXT_DOWNLOADING, L"Descargando..."},
        {TXT_CHECKING_DATA, L"Comprobando los datos, espere..."},
        {TXT_GATHERING_INFO, L"Obteniendo información de la descarga..."},
        {TXT_SC_ONLINE_DESC, L"__PRODUCT_NAME__ en línea"},
        {TXT_SC_UNINSTALL_DESC, L"Desinstalar __PRODUCT_NAME__"},
        {TXT_LAUNCH, L"Iniciar"},
        {TXT_AUTO_START, L"La instalación comenzará automáticamente en XXX segundos."},
        {TXT_DOWNLOADING_SETUP, L"Descargando el archivo de instalación..."},
        {TXT_OFFICIAL, L"oficial"},
    };
}

}  // namespace norvik
