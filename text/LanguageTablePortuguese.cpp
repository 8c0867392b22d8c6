/*
 * Builds, on each call, a LanguageTable of Portuguese interface texts for the installer and
 * uninstaller, each row a TXT_ key with a wide string, and no state outlives the call. The
 * placeholders __PRODUCT_NAME__ and XXX remain in the strings as written. Several rows hold
 * English text: TXT_OS_UNSUPPORTED, TXT_NEED_64BIT, TXT_64BIT_ONLY, TXT_INSTALLER_OUTDATED and the
 * TXT_SC_UNINSTALL, TXT_SC_APPLICATION and TXT_SC_HOMEPAGE labels. WebsiteAddress() is
 * concatenated into two of the messages at run time.
 */
#include "text/LanguageTable.h"

namespace norvik {

// The restart rows come twice, the English text first: the Portuguese rows after them win.
LanguageTable PortugueseTable() {
    // The braced rows copy-list-initialize the returned table and are evaluated left to right, so
    // each WebsiteAddress() call runs in row order. Where literals are split across lines, each
    // piece carries its own space: 'Deseja mesmo ' ends with one, so the joined text reads 'Deseja
    // mesmo continuar?'. In TXT_DOWNLOAD_FAILED the literal ends in 'offline em ', and + then adds
    // the address and '.', giving '... offline em A.' for an address A. TXT_SELECT_FOLDER asks for
    // a click on OK, matching this table's TXT_OK text.
    return {
        {TXT_CLICK_TO_INSTALL, L"Instalar"},
        {TXT_CUSTOM, L"Personalizar"},
        {TXT_ACCEPT, L"Aceito"},
        {TXT_LICENSE, L"Contrato de Licença do Usuário"},
        {TXT_DESKTOP_SHORTCUT, L"Criar atalho na área de trabalho"},
        {TXT_STARTMENU_SHORTCUT, L"Criar atalho no menu Iniciar"},
        {TXT_AUTORUN, L"Executar ao iniciar o sistema"},
        {TXT_JOIN, L"Aderir"},
        {TXT_UEIP, L"Programa de Aperfeiçoamento da Experiência do Usuário"},
        {TXT_START_PRODUCT, L"Iniciar o __PRODUCT_NAME__"},
        {TXT_QUIT_CONFIRM, L"Tem certeza de que deseja sair da instalação do __PRODUCT_NAME__?"},
        {TXT_OK, L"OK"},
        {TXT_CANCEL, L"Cancelar"},
        {TXT_PRODUCT_RUNNING,
         L"Não é possível continuar a instalação porque o __PRODUCT_NAME__ já está em execução. "
         L"Feche-o para tentar novamente ou force o fechamento."},
        {TXT_TRY_AGAIN, L"Repetir"},
        {TXT_FORCE_CLOSE, L"Forçar fechamento"},
        {TXT_QUICK_LAUNCH, L"Criar ícone de Inicialização Rápida"},
        {TXT_SELECT_FOLDER, L"Selecione uma pasta na lista abaixo e clique em OK."},
        {TXT_WHATS_NEW, L"Novidades"},
        {TXT_YES, L"Sim"},
        {TXT_NO, L"Não"},
        {TXT_INSTALLING, L"Instalando..."},
        {TXT_UNINSTALL_CONFIRM, L"Tem certeza de que deseja desinstalar?"},
        {TXT_UNINSTALL, L"Desinstalar"},
        {TXT_KEEP_CONFIG, L"Manter minhas configurações pessoais."},
        {TXT_UNINSTALLING, L"Desinstalando..."},
        {TXT_UNINSTALL_DONE, L"Desinstalação concluída! Obrigado pelo seu apoio!"},
        {TXT_FINISH, L"Concluir"},
        {TXT_NO_XP, L"O Windows XP não é mais suportado."},
        {TXT_NO_VISTA, L"O Windows Vista não é mais suportado."},
        {TXT_OS_UNSUPPORTED, L"__PRODUCT_NAME__ does not support your current operating system."},
        {TXT_PATH_INVALID, L"O caminho de instalação é inválido."},
        {TXT_NO_SPACE, L"Não há espaço livre suficiente na unidade selecionada."},
        {TXT_NEED_64BIT,
         L"Oops! This version of __PRODUCT_NAME__ only works on 64-bit operating system. Please "
         L"download and install the 32-bit version."},
        {TXT_64BIT_ONLY, L"__PRODUCT_NAME__ currently works on 64-bit Windows OS only."},
        {TXT_UNINSTALL_2, L"Desinstalar"},
        {TXT_SC_UNINSTALL, L"Uninstall Application"},
        {TXT_SC_APPLICATION, L"Application"},
        {TXT_SC_ONLINE, L"Online"},
        {TXT_SC_HOMEPAGE, L"Homepage"},
        {TXT_RESTART_CONFIRM,
         L"You must restart your computer to install the new version. Are you sure to proceed?"},
        {TXT_RESTART_CONFIRM,
         L"É necessário reiniciar o computador para instalar a nova versão. Deseja mesmo "
         L"continuar?"},
        {TXT_RESTART_NOW, L"Restart Now"},
        {TXT_RESTART_NOW, L"Reiniciar agora"},
        {TXT_DOWNLOAD_FAILED,
         L"Falha no download. Tente novamente ou baixe o instalador offline em " +
             WebsiteAddress() + L"."},
        {TXT_INSTALLER_OUTDATED,
         L"The Online Installer is out of date, please download the latest version at " +
             WebsiteAddress() + L"."},
        {TXT_DOWNLOADING, L"Baixando..."},
        {TXT_CHECKING_DATA, L"Verificando os dados, aguarde..."},
        {TXT_GATHERING_INFO, L"Obtendo informações do download..."},
        {TXT_SC_ONLINE_DESC, L"__PRODUCT_NAME__ na Web"},
        {TXT_SC_UNINSTALL_DESC, L"Desinstalar o __PRODUCT_NAME__"},
        {TXT_LAUNCH, L"Iniciar"},
        {TXT_AUTO_START, L"A instalação começará automaticamente em XXX segundos."},
        {TXT_DOWNLOADING_SETUP, L"Baixando o arquivo de instalação..."},
        {TXT_OFFICIAL, L"oficial"},
    };
}

}  // namespace norvik
