/*
 * Provides the Russian texts for the installer and uninstaller as a LanguageTable of TXT_-keyed
 * wide strings, made fresh on each call with no shared state. The __PRODUCT_NAME__ and XXX tokens
 * stay in the strings and are not replaced here. TXT_UNINSTALL holds 'Удалить' while
 * TXT_UNINSTALL_2 holds the English 'Uninstall', so the two keys show different words. The 64-bit
 * notices, TXT_OS_UNSUPPORTED, TXT_INSTALLER_OUTDATED and the TXT_SC_UNINSTALL, TXT_SC_APPLICATION
 * and TXT_SC_HOMEPAGE labels are English too.
 */
#include "text/LanguageTable.h"

namespace norvik {

// Returns a new table by value; nothing is cached, so the two WebsiteAddress() concatenations run
// on every call.
LanguageTable RussianTable() {
    // Copy-list-initializes the LanguageTable from rows evaluated in order. TXT_DOWNLOAD_FAILED
    // fuses 'с ' and 'сайта ' at compile time and then appends the address and '.', so an address
    // A gives '... установщик с сайта A.'. The strings use guillemets and the letter ё as plain
    // wide characters, so the source encoding the compiler reads has to keep them intact.
    return {
        {TXT_CLICK_TO_INSTALL, L"Установить"},
        {TXT_CUSTOM, L"Настроить"},
        {TXT_ACCEPT, L"Принять"},
        {TXT_LICENSE, L"Лицензионное соглашение"},
        {TXT_DESKTOP_SHORTCUT, L"Создать ярлык на рабочем столе"},
        {TXT_STARTMENU_SHORTCUT, L"Создать ярлык в меню «Пуск»"},
        {TXT_AUTORUN, L"Запускать при старте системы"},
        {TXT_JOIN, L"Участвовать"},
        {TXT_UEIP, L"Программа улучшения качества"},
        {TXT_START_PRODUCT, L"Запустить __PRODUCT_NAME__"},
        {TXT_QUIT_CONFIRM, L"Вы действительно хотите прервать установку __PRODUCT_NAME__?"},
        {TXT_OK, L"OK"},
        {TXT_CANCEL, L"Отмена"},
        {TXT_PRODUCT_RUNNING,
         L"Невозможно продолжить установку, так как __PRODUCT_NAME__ уже запущен. Закройте "
         L"программу и повторите попытку или завершите её принудительно."},
        {TXT_TRY_AGAIN, L"Повторить"},
        {TXT_FORCE_CLOSE, L"Закрыть принудительно"},
        {TXT_QUICK_LAUNCH, L"Создать значок быстрого запуска"},
        {TXT_SELECT_FOLDER, L"Выберите папку в списке ниже и нажмите «OK»."},
        {TXT_WHATS_NEW, L"Что нового"},
        {TXT_YES, L"Да"},
        {TXT_NO, L"Нет"},
        {TXT_INSTALLING, L"Установка..."},
        {TXT_UNINSTALL_CONFIRM, L"Вы действительно хотите удалить программу?"},
        {TXT_UNINSTALL, L"Удалить"},
        {TXT_KEEP_CONFIG, L"Сохранить мои личные настройки."},
        {TXT_UNINSTALLING, L"Удаление..."},
        {TXT_UNINSTALL_DONE, L"Удаление завершено! Спасибо за поддержку!"},
        {TXT_FINISH, L"Готово"},
        {TXT_NO_XP, L"Windows XP больше не поддерживается."},
        {TXT_NO_VISTA, L"Windows Vista больше не поддерживается."},
        {TXT_OS_UNSUPPORTED, L"__PRODUCT_NAME__ does not support your current operating system."},
        {TXT_PATH_INVALID, L"Недопустимый путь установки."},
        {TXT_NO_SPACE, L"На выбранном диске недостаточно свободного места."},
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
         L"Для установки новой версии необходимо перезагрузить компьютер. Продолжить?"},
        {TXT_RESTART_NOW, L"Перезагрузить сейчас"},
        {TXT_DOWNLOAD_FAILED,
         L"Не удалось выполнить загрузку. Повторите попытку или скачайте автономный установщик с "
         L"сайта " +
             WebsiteAddress() + L"."},
        {TXT_INSTALLER_OUTDATED,
         L"The Online Installer is out of date, please download the latest version at " +
             WebsiteAddress() + L"."},
        {TXT_DOWNLOADING, L"Загрузка..."},
        {TXT_CHECKING_DATA, L"Проверка данных, подождите..."},
        {TXT_GATHERING_INFO, L"Получение сведений о загрузке..."},
        {TXT_SC_ONLINE_DESC, L"__PRODUCT_NAME__ в Интернете"},
        {TXT_SC_UNINSTALL_DESC, L"Удалить __PRODUCT_NAME__"},
        {TXT_LAUNCH, L"Запустить"},
        {TXT_AUTO_START, L"Установка начнётся автоматически через XXX сек."},
        {TXT_DOWNLOADING_SETUP, L"Загрузка установочного файла..."},
        {TXT_OFFICIAL, L"официальная"},
    };
}

}  // namespace norvik
