/*
 * Returns the Japanese strings for an installer's and uninstaller's screens and messages as
 * TXT_-keyed rows in a LanguageTable. The table is rebuilt on every call from literals plus two
 * WebsiteAddress() results, and no state is shared between calls. The placeholders
 * __PRODUCT_NAME__ and XXX are stored as they stand. TXT_LAUNCH holds the English word 'Launch'
 * while the other texts are Japanese.
 */
#include "text/LanguageTable.h"

namespace norvik {

// No caching: every call rebuilds all rows and returns the table by value.
LanguageTable JapaneseTable() {
    // Adjacent wide literals join at compile time with nothing inserted, which suits Japanese:
    // '再試行' and 'するか' in TXT_PRODUCT_RUNNING become '再試行するか' with no space. The two address rows
    // end in a full-width colon, so for an address A the run-time + yields '...してください：A。'.
    // TXT_SELECT_FOLDER names the button as [OK], matching the TXT_OK text, so the two rows change
    // together.
    return {
        {TXT_CLICK_TO_INSTALL, L"今すぐインストール"},
        {TXT_CUSTOM, L"カスタム"},
        {TXT_ACCEPT, L"同意"},
        {TXT_LICENSE, L"使用許諾契約書"},
        {TXT_DESKTOP_SHORTCUT, L"デスクトップにショートカットを作成"},
        {TXT_STARTMENU_SHORTCUT, L"スタートメニューにショートカットを作成"},
        {TXT_AUTORUN, L"システム起動時に自動実行"},
        {TXT_JOIN, L"参加"},
        {TXT_UEIP, L"ユーザーエクスペリエンス向上プログラム"},
        {TXT_START_PRODUCT, L"__PRODUCT_NAME__ を起動"},
        {TXT_QUIT_CONFIRM, L"__PRODUCT_NAME__ のインストールを中止しますか？"},
        {TXT_OK, L"OK"},
        {TXT_CANCEL, L"キャンセル"},
        {TXT_PRODUCT_RUNNING,
         L"__PRODUCT_NAME__ が実行中のため、インストールを続行できません。終了してから再試行"
         L"するか、強制終了してください。"},
        {TXT_TRY_AGAIN, L"再試行"},
        {TXT_FORCE_CLOSE, L"強制終了"},
        {TXT_QUICK_LAUNCH, L"クイック起動にアイコンを作成"},
        {TXT_SELECT_FOLDER, L"下の一覧からフォルダーを選択して、[OK] をクリックしてください。"},
        {TXT_WHATS_NEW, L"新機能"},
        {TXT_YES, L"はい"},
        {TXT_NO, L"いいえ"},
        {TXT_INSTALLING, L"インストールしています..."},
        {TXT_UNINSTALL_CONFIRM, L"アンインストールしますか？"},
        {TXT_UNINSTALL, L"アンインストール"},
        {TXT_KEEP_CONFIG, L"個人設定を保持する"},
        {TXT_UNINSTALLING, L"アンインストールしています..."},
        {TXT_UNINSTALL_DONE, L"アンインストールが完了しました。ご利用ありがとうございました！"},
        {TXT_FINISH, L"完了"},
        {TXT_NO_XP, L"Windows XP はサポートされなくなりました。"},
        {TXT_NO_VISTA, L"Windows Vista はサポートされなくなりました。"},
        {TXT_OS_UNSUPPORTED,
         L"__PRODUCT_NAME__ は現在のオペレーティング システムに対応していません。"},
        {TXT_PATH_INVALID, L"インストール先のパスが無効です。"},
        {TXT_NO_SPACE, L"選択したドライブの空き容量が不足しています。"},
        {TXT_NEED_64BIT,
         L"申し訳ありません。このバージョンの __PRODUCT_NAME__ は 64 ビット オペレーティング "
         L"システムでのみ動作します。32 ビット版をダウンロードしてインストールしてください。"},
        {TXT_64BIT_ONLY, L"__PRODUCT_NAME__ は現在 64 ビット版 Windows でのみ動作します。"},
        {TXT_UNINSTALL_2, L"アンインストール"},
        {TXT_SC_UNINSTALL, L"アプリケーションのアンインストール"},
        {TXT_SC_APPLICATION, L"アプリケーション"},
        {TXT_SC_ONLINE, L"オンライン"},
        {TXT_SC_HOMEPAGE, L"ホームページ"},
        {TXT_RESTART_CONFIRM,
         L"新しいバージョンをインストールするには、コンピューターを再起動する必要があります。"
         L"続行しますか？"},
        {TXT_RESTART_NOW, L"今すぐ再起動"},
        {TXT_DOWNLOAD_FAILED,
         L"ダウンロードに失敗しました。再試行するか、次のサイトからオフライン インストーラーを"
         L"ダウンロードしてください：" +
             WebsiteAddress() + L"。"},
        {TXT_INSTALLER_OUTDATED,
         L"このオンライン インストーラーは古くなっています。次のサイトから最新バージョンを"
         L"ダウンロードしてください：" +
             WebsiteAddress() + L"。"},
        {TXT_DOWNLOADING, L"ダウンロードしています..."},
        {TXT_CHECKING_DATA, L"データを確認しています。しばらくお待ちください..."},
        {TXT_GATHERING_INFO, L"ダウンロード情報を取得しています..."},
        {TXT_SC_ONLINE_DESC, L"__PRODUCT_NAME__ オンライン"},
        {TXT_SC_UNINSTALL_DESC, L"__PRODUCT_NAME__ のアンインストール"},
        {TXT_LAUNCH, L"Launch"},
        {TXT_AUTO_START, L"XXX 秒後にインストールが自動的に開始されます。"},
        {TXT_DOWNLOADING_SETUP, L"セットアップ ファイルをダウンロード中..."},
        {TXT_OFFICIAL, L"公式版"},
    };
}

}  // namespace norvik
