/*
 * Runs the installer's single window. OnInitDialog builds the page and starts the version-text
 * thread, painting, the statistics start report and a one-second countdown that presses install
 * when it runs out. Messages and commands are routed through OnMessage and OnCommand to the page's
 * controls. OnBtnInstall checks the target folder in CheckInstallTarget and hands a request to
 * WindowInstall, whose progress the screen reads through the shared state_. OnClose asks before
 * quitting mid-work, joins the version thread, sends the final report built from close_ and ends
 * the dialog.
 */
#include "setup/SetupDlg.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <thread>

#include "norvik/DeploymentSettings.h"
#include "package/ProgramFolderTree.h"
#include "package/UnpackSetupFile.h"
#include "platform/MonotonicTick.h"
#include "platform/TextCodec.h"
#include "platform/TextReplace.h"
#include "platform/files/FileChecks.h"
#include "platform/window/WindowSystem.h"
#include "setup/ClientIds.h"
#include "setup/FolderChoice.h"
#include "setup/ProductLaunch.h"
#include "system/DebugSettings.h"
#include "system/DocumentsPath.h"
#include "system/HomeFolders.h"
#include "system/Identifiers.h"
#include "system/InstallLog.h"
#include "system/PathText.h"
#include "system/ProcessValues.h"
#include "system/ProductInfo.h"
#include "system/ResourceStore.h"
#include "system/WebAddressOpener.h"
#include "telemetry/CrashHandler.h"
#include "telemetry/ServiceAddress.h"
#include "text/FolderChooserTexts.h"
#include "text/Localization.h"
#include "ui/SkinMessageBox.h"

namespace norvik {
namespace {

constexpr int kCountdownTimer = 1;
constexpr unsigned kCountdownPeriodMs = 1000;
constexpr int kCountdownStart = 30;
// Free space must be strictly above this: 256 MB is refused and 257 MB passes.
constexpr std::int64_t kLeastFreeSpaceMb = 256;
// Folder text longer than this many characters is cut before any check.
constexpr std::size_t kFolderTextLimit = 519;
constexpr int kIconResource = 107;
constexpr char kProductName[] = "Norvik Zentaro Downloader";
constexpr wchar_t kProductNameWide[] = L"Norvik Zentaro Downloader";

// Test machines may shorten the countdown through the debug settings ("setup_test_countdown",
// 1 to 30 seconds); any other value keeps the full 30.
int CountdownStart() {
    const int seconds = ReadDebugSetting("setup_test_countdown");
    // A setting of 5 gives 5; 0 or 45 gives 30.
    return seconds >= 1 && seconds <= kCountdownStart ? seconds : kCountdownStart;
}

// Always returns false, so checks can end with return Refuse(...).
bool Refuse(IWindowHost* window, const std::wstring& title, TextKey text) {
    ShowSkinMessageBox(window, title, GetLangText(text), GetLangText(TXT_OK));
    return false;
}

void OpenLink(const std::string& address) {
    // An empty address, such as a missing what's-new link, opens nothing.
    if (!address.empty()) {
        OpenWebAddress(address);
    }
}

// Flips a check box; returns its new state.
bool ToggleCheck(CheckButtonCtrlEx* box) {
    box->SetChecked(!box->IsChecked());
    return box->IsChecked();
}

void KillCountdown(IWindowHost* window) {
    if (window != nullptr) {
        window->KillTimer(kCountdownTimer);
    }
}

}  // namespace

SetupDlg::SetupDlg(SetupHooks hooks)
    : hooks_(std::move(hooks)),
      screen_(*this, state_),
      version_(hooks_.versionText),
      install_(std::make_unique<WindowInstall>(*this, state_, screen_, hooks_.sources,
                                               hooks_.pacing, hooks_.installPlay)) {
    fixedSize_ = 1;
    designWidth_ = kSetupDesignWidth;
    designHeight_ = kSetupDesignHeight;
    closeMask_ = 0;
    // Join and desktop start as true in the close record until the user toggles their boxes.
    close_.join = true;
    close_.desktop = true;
}

SetupDlg::~SetupDlg() {
    state_.SetClosing();
    // The paint thread asks the install for its downloader until it ends.
    screen_.JoinThreads();
    version_.Join();
    // install_ is reset only after the screen and version threads are joined, so no thread can
    // reach a destroyed install.
    install_.reset();
}

// Joins the screen and version threads, then calls Release on the statistics and the install
// instead of waiting for them.
void SetupDlg::ReleaseThreads() {
    state_.SetClosing();
    screen_.JoinThreads();
    version_.Join();
    statistics_.Release();
    install_->Release();
}

int SetupDlg::OnInitDialog(IWindowHost* window) {
    EnsureRunId();
    CommonDlg::OnInitDialog(window);
    window->SetTitle(L"Norvik Zentaro Downloader Installer");
    const unsigned char* icon = nullptr;
    std::size_t iconSize = 0;
    if (FindResource("ICON", kIconResource, &icon, &iconSize)) {
        window->SetIcon(icon, iconSize);
    }
    SetupLanguage(kProductNameWide, 0);
    const ProductInfoHolder& profile = hooks_.profile;
    // Facts come from the profile and the 64-bit OS probe. Their installDir and optionFlags seed
    // the page, and later checks update them.
    facts_ = ReadSetupFacts(profile, hooks_.probes.is64BitOs());

    SetupPageFacts page;
    page.installDir = facts_.installDir;
    page.optionFlags = facts_.optionFlags;
    page.titleImageId = profile ? profile->GetTitleImageId() : 0;
    page.titleImageDarkId = profile ? profile->GetTitleImageDarkId() : 0;
    // With the source tag "abc" the label reads "abc Special Edition"; it is shown only when a
    // what's-new address exists.
    page.editionText = ToWide(facts_.sourceTag) + L" Special Edition";
    page.editionShown = !facts_.whatsNewUrl.empty();
    DownloadViewLinks links;
    // Each link asks install_ for its current downloader, which is null before a download begins;
    // the snapshot then counts as missing.
    links.takeSnapshot = [this](DownloadInfoSnapshot& snapshot) {
        const std::shared_ptr<IDownloader> downloader = install_->Downloader();
        return downloader && downloader->GetDownloadInfo(snapshot) == S_OK;
    };
    links.usesCdn = [this] {
        const std::shared_ptr<IDownloader> downloader = install_->Downloader();
        return downloader && downloader->IsUsingAma();
    };
    links.showTransfers = [infoView = hooks_.infoView](const DownloadInfoSnapshot& snapshot) {
        if (infoView != nullptr) {
            infoView->UpdateTransfers(&snapshot, CurrentTick());
        }
    };
    links.reportProgress = [this](int percent, int speed, int averageSpeed, bool usedCdn) {
        // Progress is dropped while no statistics record exists.
        if (InstallStatistics* record = statistics_.Record()) {
            record->SetDownloadProgress(percent, speed, averageSpeed, usedCdn);
        }
    };
    screen_.Build(*window, page, std::move(links));
    SetupPage& controls = screen_.Page();
    // The label shows the profile's extra text until the version thread replaces it.
    controls.Ctrl().lblVersion->SetText(profile ? profile->GetExtraText() : std::wstring());
    controls.Ctrl().lblVersion->SetVisible(true);

    // The version-text thread: a version text shows in the label with "official" in the UI
    // language; a missing text turns the window to its retry layout.
    version_.ReadOnThread([this](bool found, const std::string& text) {
        // The reader's callback runs on the version thread, so control changes are posted to the
        // UI thread.
        screen_.OnUiThread([this, found, text] {
            if (!found) {
                UpdateCtrlStatus(kLayoutRetry);
            } else if (!text.empty()) {
                screen_.Page().Ctrl().lblVersion->SetText(
                    ReplaceAll(ToWide(text), L"official", GetLangText(TXT_OFFICIAL)));
            }
        });
    });
    screen_.StartPainting();

    StatisticsCreation creation;
    creation.reportUrl = StatisticsServiceUrl(kStatisticsReportPath);
    creation.uuid = MakeGuidText();
    creation.appId = kProductName;
    creation.option = facts_.sourceTag;
    // Asked for when a report is built, so a report never goes out before the text is read.
    creation.appVersion = [this] { return version_.Text(); };
    creation.appIs64Bit = facts_.productRecord.isX64 != 0;
    creation.systemIs64Bit = hooks_.probes.is64BitOs();
    creation.installLogPath = ToNarrow(InstallLogPath());
    creation.logUrl = StatisticsServiceUrl(kStatisticsLogPath);
    statistics_.Start(hooks_.statisticsMaker, creation);

    countdown_ = CountdownStart();
    window->SetTimer(kCountdownTimer, kCountdownPeriodMs);
    // While the phase is idle, OnClose quits without asking.
    state_.Update([](SetupWindowState& state) { state.workPhase = PhaseIdle; });
    return 1;
}

void SetupDlg::OnPaint() {
    screen_.Paint(CurrentTick());
}

void SetupDlg::OnCreate() {
    screen_.AttachShadow(GetWindow());
}

void SetupDlg::FollowShadow(IWindowHost* window, unsigned message, WPARAM wParam, LPARAM lParam) {
    screen_.FollowShadow(window, message, wParam, lParam);
}

int SetupDlg::OnMessage(unsigned message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CLOSE:
            return OnClose();
        case WM_ERASEBKGND:
            // The erase is reported as handled, and all drawing comes from the screen's paint.
            return 1;
        case WM_KEYDOWN:
            // Escape closes as the close button does, with the same question while working.
            if (wParam == VK_ESCAPE) {
                SendMessage(WM_CLOSE, 0, 0);
                return 1;
            }
            return 0;
        case WM_TIMER:
            if (static_cast<int>(wParam) == kCountdownTimer) {
                OnCountdownTick();
            }
            return 0;
        default:
            break;
    }
    // Mouse messages are ignored until the page and its controls exist.
    if (!screen_.IsBuilt()) {
        return 0;
    }
    HostedControls& controls = screen_.Page().Controls();
    switch (message) {
        case WM_MOUSEMOVE:
            controls.RouteMouseMove(wParam, PointX(lParam), PointY(lParam));
            return 0;
        case WM_LBUTTONDOWN: {
            std::fputs("SetupDlg::WM_LBUTTONDOWN\n", stderr);
            const int taken = controls.RoutePress(PointX(lParam), PointY(lParam));
            // A nonzero result means a control took the press, and only then is the mouse marked
            // down.
            if (taken != 0) {
                controls.SetMouseDown(true);
            }
            return taken;
        }
        case WM_LBUTTONUP:
            std::fputs("SetupDlg::WM_LBUTTONUP\n", stderr);
            return controls.RouteRelease(PointX(lParam), PointY(lParam));
        default:
            return 0;
    }
}

int SetupDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    SetupPage& page = screen_.Page();
    switch (LOWORD(wParam)) {
        case IDOK:
        case IDCANCEL:
            // The default OK and cancel commands do nothing, so closing goes only through
            // WM_CLOSE.
            return 0;
        case kCmdClose:
            OnBtnClose();
            return 1;
        case kCmdMinimize:
            if (IWindowHost* window = GetWindow()) {
                window->Show(ShowMode::Minimize);
            }
            return 1;
        case kCmdInstall:
            OnBtnInstall();
            return 1;
        case kCmdCustom:
            ToggleCustomOptions();
            return 1;
        case kCmdAccept:
            // The install button is enabled exactly while the accept box is checked.
            page.Ctrl().btnInstall->SetEnabled(ToggleCheck(page.Ctrl().chkAccept));
            return 1;
        case kCmdLicense:
            OpenLink(AppendClientIds(std::string(kWebsiteUrl) +
                                     "/user-license-agreement?source=client"));
            return 1;
        case kCmdBrowse:
            OnBtnBrower();
            return 1;
        case kCmdDesktop:
            // close_ keeps the new box state for the final report.
            close_.desktop = ToggleCheck(page.Ctrl().chkDesktop);
            return 1;
        case kCmdJoin:
            close_.join = ToggleCheck(page.Ctrl().chkJoin);
            return 1;
        case kCmdProgram:
            OpenLink(AppendClientIds(std::string(kWebsiteUrl) + "/user-experience?source=client"));
            return 1;
        case kCmdWhatsNew:
            OpenLink(facts_.whatsNewUrl);
            return 1;
        default:
            return CommonDlg::OnCommand(wParam, lParam);
    }
}

void SetupDlg::OnBtnInstall() {
    // The countdown is stopped on every path, so it cannot press install again.
    KillCountdown(GetWindow());
    const int stage = state_.Get().eInstall;
    LogLine("SetupDlg::OnBtnInstall, eInstall(%d).\n", stage);
    if (stage == AfterInstall) {
        // The finished page's launch: the product as the desktop user, then the close.
        close_.launched = true;
        LogLine("OnBtnInstall(AfterInstall)");
        LaunchInstalledProduct(install_->Outcome());
        LogLine("Finish and Close Setup!");
        SendMessage(WM_CLOSE, 0, 0);
        return;
    }
    // Any other stage, such as OnInstall while work runs, ignores the press.
    if (stage != BeforeInstall && stage != RetryInstall) {
        LogLine("OnBtnInstall(what ?\?\?)");
        return;
    }
    if (!CheckInstallTarget()) {
        return;
    }
    LogLine("OnBtnInstall(OnInstall)");
    SetupPage& page = screen_.Page();
    screen_.ShowOptionsArea(false);
    page.Ctrl().chkCustom->SetVisible(false);
    page.Ctrl().lblVersion->SetVisible(false);
    // Desktop adds 1 and join adds 2, so both checked gives 3.
    facts_.optionFlags =
        (page.Ctrl().chkDesktop->IsChecked() ? 1 : 0) + (page.Ctrl().chkJoin->IsChecked() ? 2 : 0);
    if (stage == RetryInstall) {
        UpdateCtrlStatus(kLayoutWorking);
    }
    // The stage becomes OnInstall before the install starts, so a second press during the work is
    // ignored.
    state_.Update([](SetupWindowState& state) {
        state.eInstall = OnInstall;
        state.animMode = AnimIdle;
    });
    screen_.StartAnimation();
    DoInstall();
}

void SetupDlg::DoInstall() {
    const ProductInfoHolder& profile = hooks_.profile;
    InstallRequest request;
    request.packageBaseName = profile ? profile->GetPackageBaseName() : std::string();
    // Blocks until the version text is read if the version thread is still reading it.
    request.versionText = version_.Text();
    request.manifestUrl = profile ? profile->GetConfigUrl() : std::string();
    request.programFolder = facts_.installDir;
    request.optionFlags = facts_.optionFlags;
    request.productRecord = facts_.productRecord;
    request.sourceTag = facts_.sourceTag;
    // May be null when no statistics record was made.
    request.statistics = statistics_.Record();
    install_->Start(request);
}

bool SetupDlg::CheckInstallTarget() {
    IWindowHost* window = GetWindow();
    // A 64-bit product on a 32-bit system is refused before the folder is looked at.
    if (facts_.productRecord.isX64 != 0 && !hooks_.probes.is64BitOs()) {
        LogLine("OnBtnInstall(MySkinMessagxBox)");
        return Refuse(window, L"Quillix", TXT_NEED_64BIT);
    }
    if (!hooks_.probes.isSupportedSystem()) {
        LogLine("OnBtnInstall(MySkinMessagxBox)");
        return Refuse(window, L"Quillix", TXT_NO_VISTA);
    }
    ITextEntry* entry = screen_.IsBuilt() ? screen_.Page().Ctrl().editFolder : nullptr;
    // Before the page exists, the folder comes from facts_.installDir.
    std::wstring folder = entry != nullptr ? entry->GetText() : facts_.installDir;
    folder.resize(std::min(folder.size(), kFolderTextLimit));
    // A folder is made only from a whole path, never against the setup's working folder, and
    // never for "/" or a home, which the machine steps would refuse.
    const bool wholePath = !folder.empty() && folder[0] == L'/';
    const std::string narrowFolder = ToNarrow(folder);
    if (IsMakeableProgramFolder(folder) && !IsRootOrHomeOrAboveAHome(narrowFolder)) {
        hooks_.sources.machineSteps->MakeProgramFolder(folder);
    }
    LogLine("Install Path Info : %s .", narrowFolder.c_str());
    // A relative path such as "apps/x" is refused even if it exists under the working folder.
    if (!wholePath || !IsDirectory(narrowFolder)) {
        return Refuse(window, kProductNameWide, TXT_PATH_INVALID);
    }
    if (IsRootOrHomeOrAboveAHome(narrowFolder)) {
        LogLine("Install Path Info : \"/\", a home folder or one above a home : %s .",
                narrowFolder.c_str());
        return Refuse(window, kProductNameWide, TXT_PATH_INVALID);
    }
    const std::wstring oldFolder = facts_.installDir;
    // installDir takes the new folder before the space check, so a folder refused for lack of
    // space still stays chosen.
    facts_.installDir = folder;
    const std::int64_t freeMb = hooks_.probes.freeSpaceMb(folder);
    LogLine("FreeSpace Info : %lld MB in %s .", static_cast<long long>(freeMb),
            narrowFolder.c_str());
    if (freeMb <= kLeastFreeSpaceMb) {
        return Refuse(window, L"Quillix", TXT_NO_SPACE);
    }
    if (folder == oldFolder) {
        // Set only when the chosen folder equals the one held in facts_ before this check.
        close_.folderKept = true;
    }
    return true;
}

void SetupDlg::OnCountdownTick() {
    if (screen_.IsBuilt() && screen_.Page().Ctrl().lblCountdown != nullptr) {
        screen_.Page().Ctrl().lblCountdown->SetText(
            ReplaceAll(GetLangText(TXT_AUTO_START), L"XXX", std::to_wstring(countdown_) + L" "));
    }
    // The label shows the value before the decrement, counting from 30 down to 0. The tick that
    // shows 0 starts the install, 31 ticks after the timer starts.
    if (--countdown_ >= 0) {
        return;
    }
    KillCountdown(GetWindow());
    close_.autoStarted = true;
    OnBtnInstall();
}

void SetupDlg::ToggleCustomOptions() {
    SetupPage& page = screen_.Page();
    // Opening the custom options stops the countdown for good, and closing them does not restart
    // it.
    if (ToggleCheck(page.Ctrl().chkCustom)) {
        KillCountdown(GetWindow());
        page.Ctrl().lblCountdown->SetVisible(false);
        screen_.ShowOptionsArea(true);
    } else {
        screen_.ShowOptionsArea(false);
    }
}

void SetupDlg::UpdateCtrlStatus(int variant) {
    screen_.UpdateCtrlStatus(variant);
}

void SetupDlg::OnBtnClose() {
    LogLine("OnBtnClose(user close)");
    SendMessage(WM_CLOSE, 0, 0);
}

int SetupDlg::OnClose() {
    // A second close while the question box is open, such as another Escape, does nothing.
    if (askingToClose_) {
        return 0;
    }
    const SetupWindowState state = state_.Get();
    // Only an unfinished download or an install asks first; any other phase closes at once.
    const bool downloading = state.workPhase == PhaseDownloading && !state.downloadEnded;
    if (downloading || state.workPhase == PhaseInstalling) {
        askingToClose_ = true;
        const int answer = AskSkinMessageBox(GetWindow(), L"Norvik", GetLangText(TXT_QUIT_CONFIRM),
                                             GetLangText(TXT_YES), GetLangText(TXT_NO));
        askingToClose_ = false;
        const std::string work = downloading ? "downloading" : "installing";
        const bool yes = answer == kMessageBoxFirstButton;
        if (InstallStatistics* record = statistics_.Record()) {
            // Recorded as, for example, "downloading_yes" or "installing_no".
            record->SetExtra("close_app", work + (yes ? "_yes" : "_no"));
        }
        if (!yes) {
            // Answering no leaves the window open.
            return 0;
        }
    }
    if (IWindowHost* window = GetWindow()) {
        window->Show(ShowMode::Hide);
    }
    state_.SetClosing();
    // The version-text thread posts to this window's loop: it must have ended before the loop does.
    version_.Join();
    SendCloseReport();
    // The final report has gone out on this thread before this delay, the crash handler removal
    // and the end of the dialog.
    std::this_thread::sleep_for(hooks_.closeDelay);
    RemoveCrashHandler();
    EndDialog(0);
    return 0;
}

int SetupDlg::SendCloseReport() {
    CloseRecord close = close_;
    // downloadEnded is read from the shared state at close time; the other fields come from
    // close_.
    close.downloadEnded = state_.Get().downloadEnded;
    statistics_.SendFinalReport(close);
    return 0;
}

void SetupDlg::OnBtnBrower() {
    const std::wstring startFolder = facts_.installDir;
    LogLine("OnBtnBrower() path = %s", ToNarrow(startFolder).c_str());
    // A missing start folder is made under the same rules as in CheckInstallTarget, so the chooser
    // can open in it.
    if (!IsDirectory(ToNarrow(startFolder)) && IsMakeableProgramFolder(startFolder) &&
        !IsRootOrHomeOrAboveAHome(ToNarrow(startFolder))) {
        hooks_.sources.machineSteps->MakeProgramFolder(startFolder);
    }
    IWindowSystem* system = GetWindowSystem();
    FolderChooserLooks looks;
    looks.owner = GetWindow();
    looks.prompt = GetLangText(TXT_SELECT_FOLDER);
    looks.acceptLabel = FolderChooserAcceptLabel(looks.prompt, GetLangText(TXT_OK));
    looks.cancelLabel = GetLangText(TXT_CANCEL);
    std::wstring picked;
    // A missing window system or a cancelled choice leaves installDir unchanged.
    if (system == nullptr || !system->ChooseFolder(looks, startFolder, picked)) {
        LogLine("OnBtnBrower()NULL == idl, error = %p",
                reinterpret_cast<void*>(static_cast<std::uintptr_t>(errno)));
        return;
    }
    // The pick goes to ProgramFolderForPick with the product's folder name from the header record,
    // and its result replaces installDir and the edit text.
    const std::wstring folder =
        ProgramFolderForPick(picked, ToWide(HeaderText(facts_.productRecord.folderName)));
    facts_.installDir = folder;
    if (screen_.Page().Ctrl().editFolder != nullptr) {
        screen_.Page().Ctrl().editFolder->SetText(folder);
    }
}

}  // namespace norvik
