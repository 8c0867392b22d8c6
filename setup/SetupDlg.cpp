#include "setup/SetupDlg.h"

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "norvik/DeploymentSettings.h"
#include "package/UnpackSetupFile.h"
#include "platform/MonotonicTick.h"
#include "platform/TextCodec.h"
#include "platform/TextReplace.h"
#include "platform/files/FileChecks.h"
#include "platform/machine/UserFolders.h"
#include "platform/window/WindowSystem.h"
#include "setup/ClientIds.h"
#include "setup/FolderChoice.h"
#include "setup/ProductVersionText.h"
#include "system/DebugSettings.h"
#include "system/DesktopLaunch.h"
#include "system/DirectoryTree.h"
#include "system/DocumentsPath.h"
#include "system/Identifiers.h"
#include "system/InstallLog.h"
#include "system/OldVersion.h"
#include "system/PathText.h"
#include "system/ProcessValues.h"
#include "system/ProductInfo.h"
#include "system/ResourceStore.h"
#include "system/StringResources.h"
#include "system/SystemVersion.h"
#include "system/UninstallItem.h"
#include "system/WebAddressOpener.h"
#include "telemetry/CrashHandler.h"
#include "telemetry/ReportRetry.h"
#include "telemetry/ServiceAddress.h"
#include "text/FolderChooserTexts.h"
#include "text/Localization.h"
#include "ui/SkinMessageBox.h"

namespace norvik {
namespace {

constexpr int kDesignWidth = 622;
constexpr int kDesignHeight = 405;
constexpr int kOptionsAreaHeight = 175;
constexpr int kCountdownTimer = 1;
constexpr unsigned kCountdownPeriodMs = 1000;
constexpr int kCountdownStart = 30;
constexpr std::int64_t kLeastFreeSpaceMb = 256;
constexpr std::size_t kFolderTextLimit = 519;
constexpr int kWorkingPaintMs = 10;
constexpr int kIdlePaintMs = 50;
constexpr int kIconResource = 107;
constexpr char kProductName[] = "Norvik Zentaro Downloader";
constexpr wchar_t kProductNameWide[] = L"Norvik Zentaro Downloader";

// Test machines may shorten the countdown through the debug settings ("setup_test_countdown",
// 1 to 30 seconds); any other value keeps the full 30.
int CountdownStart() {
    const int seconds = ReadDebugSetting("setup_test_countdown");
    return seconds >= 1 && seconds <= kCountdownStart ? seconds : kCountdownStart;
}

}  // namespace

SetupProbes MachineProbes() {
    return {[] { return Is64BitOS(); }, [] { return IsWin7OrLater(); },
            [](const std::wstring& folder) { return GetFreeSpaceMB(folder); }};
}

SetupDlg::SetupDlg()
    : probes_(MachineProbes()),
      statisticsMaker_([](const StatisticsCreation& creation) {
          return std::make_unique<InstallStatistics>(creation);
      }),
      productRecord_{} {
    fixedSize_ = 1;
    designWidth_ = kDesignWidth;
    designHeight_ = kDesignHeight;
    closeMask_ = 0;
}

SetupDlg::~SetupDlg() {
    state_.closing = true;
    for (std::thread* worker :
         {&paintThread_, &versionThread_, &statisticsThread_, &installThread_}) {
        if (worker->joinable()) {
            worker->join();
        }
    }
    if (animation_) {
        animation_->Join();
    }
}

void SetupDlg::ReleaseThreads() {
    state_.closing = true;
    for (std::thread* worker : {&paintThread_, &versionThread_}) {
        if (worker->joinable()) {
            worker->join();
        }
    }
    if (animation_) {
        animation_->Join();
    }
    for (std::thread* worker : {&statisticsThread_, &installThread_}) {
        if (worker->joinable()) {
            worker->detach();
        }
    }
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
    LoadStringResource(kWhatsNewUrlStringId, whatsNewUrl_);
    LoadStringResource(kSourceTagStringId, sourceTag_);
    whatsNewUrl_.resize(std::min<std::size_t>(whatsNewUrl_.size(), 259));
    sourceTag_.resize(std::min<std::size_t>(sourceTag_.size(), 259));
    SetupLanguage(kProductNameWide, 0);

    // A doubled screen gets the doubled pictures and frames.
    pictures_.Load(window->ScaleFactor());
    geometry_ = MakeSetupGeometry(kDesignWidth, kDesignHeight, pictures_.start.Width(),
                                  pictures_.start.Height(), window->ScaleFactor());
    page_ = std::make_unique<SetupPage>(*this, geometry_, pictures_, state_);
    page_->MakeFonts(GetDpi());
    animation_ = std::make_unique<SetupAnimation>(geometry_, pictures_, state_,
                                                  [this] { UpdateCtrlStatus(kLayoutWorking); });
    downloadView_ = std::make_unique<DownloadView>(geometry_, pictures_, state_);
    downloadView_->SetLinks(MakeDownloadViewLinks());
    painter_ = std::make_unique<SetupPainter>(*this, geometry_, *page_, *animation_, *downloadView_,
                                              state_);

    PrepareProductRecord();
    std::int32_t flags = optionFlags_;
    ReadSetupCfgFlag(ProductFactsOf(productRecord_), flags);
    optionFlags_ = flags;

    page_->BuildPage(*window, ProposePage());
    const ProductInfoHolder profile = GetProductInfo();
    SetVersionText(profile ? profile->GetExtraText() : std::wstring());
    page_->lblVersion->SetVisible(true);

    StartThreads();
    MakeStatisticsRecord();
    countdown_ = CountdownStart();
    window->SetTimer(kCountdownTimer, kCountdownPeriodMs);
    state_.workPhase = PhaseIdle;
    return 1;
}

void SetupDlg::PrepareProductRecord() {
    std::memset(&productRecord_, 0, sizeof productRecord_);
    const ProductInfoHolder profile = GetProductInfo();
    if (!profile) {
        return;
    }
    productRecord_.isX64 = profile->Is64BitProduct() ? 1 : 0;
    SetHeaderText(productRecord_.productName, profile->GetProductName());
    SetHeaderText(productRecord_.folderName, profile->GetFolderName());
    SetHeaderText(productRecord_.displayName, profile->GetDisplayName());
    SetHeaderText(productRecord_.version, profile->GetVersion());
    SetHeaderText(productRecord_.publisher, profile->GetPublisher());
}

SetupPageFacts SetupDlg::ProposePage() {
    SetupPageFacts facts;
    SetInstallDir(ProposedInstallDir());
    facts.installDir = InstallDir();
    facts.optionFlags = optionFlags_;
    const ProductInfoHolder profile = GetProductInfo();
    facts.titleImageId = profile ? profile->GetTitleImageId() : 0;
    facts.titleImageDarkId = profile ? profile->GetTitleImageDarkId() : 0;
    facts.editionText = ToWide(sourceTag_) + L" Special Edition";
    facts.editionShown = !whatsNewUrl_.empty();
    return facts;
}

// An earlier install's folder, else "Norvik/<folder name>" under the programs folder (the
// 64-bit one named by ProgramW6432 for a 64-bit product on a 64-bit system).
std::wstring SetupDlg::ProposedInstallDir() const {
    const std::string oldFolder = FindOldInstallPath(ProductFactsOf(productRecord_));
    if (!oldFolder.empty()) {
        return ToWide(oldFolder);
    }
    std::string base = ProgramFilesFolder();
    const char* programs64 = std::getenv("ProgramW6432");
    if (productRecord_.isX64 != 0 && probes_.is64BitOs() && programs64 != nullptr) {
        base = programs64;
    }
    std::wstring folder = ToWide(base);
    PathAppend(folder, L"Norvik");
    PathAppend(folder, ToWide(HeaderText(productRecord_.folderName)));
    return folder;
}

void SetupDlg::StartThreads() {
    versionThread_ = std::thread([this] { LoadProductVersionText(*this); });
    paintThread_ = std::thread([this] { RunPaintThread(); });
}

void SetupDlg::MakeStatisticsRecord() {
    StatisticsCreation creation;
    creation.reportUrl = StatisticsServiceUrl(kStatisticsReportPath);
    creation.uuid = MakeGuidText();
    creation.appId = kProductName;
    creation.option = sourceTag_;
    creation.appVersion = ProductVersionText().Get();
    creation.appIs64Bit = productRecord_.isX64 != 0;
    creation.systemIs64Bit = probes_.is64BitOs();
    creation.installLogPath = ToNarrow(InstallLogPath());
    creation.logUrl = StatisticsServiceUrl(kStatisticsLogPath);
    statsRecord_ = statisticsMaker_ ? statisticsMaker_(creation) : nullptr;
    if (statsRecord_) {
        statisticsThread_ = std::thread([record = statsRecord_.get()] {
            SendWithRetries([record] { return record->SendStartReport(); });
        });
    }
}

void SetupDlg::RunPaintThread() {
    while (!state_.closing) {
        OnPaint();
        const bool working = state_.eInstall == OnInstall;
        std::this_thread::sleep_for(
            std::chrono::milliseconds(working ? kWorkingPaintMs : kIdlePaintMs));
    }
}

DownloadViewLinks SetupDlg::MakeDownloadViewLinks() {
    DownloadViewLinks links;
    links.takeSnapshot = [this](DownloadInfoSnapshot& snapshot) {
        const std::shared_ptr<IDownloader> downloader = Downloader();
        return downloader && downloader->GetDownloadInfo(snapshot) == S_OK;
    };
    links.showTransfers = [this](const DownloadInfoSnapshot& snapshot) {
        if (infoView_ != nullptr) {
            infoView_->UpdateTransfers(&snapshot, CurrentTick());
        }
    };
    links.reportProgress = [this](int percent, int speed, int averageSpeed, bool usedCdn) {
        if (statsRecord_) {
            statsRecord_->SetDownloadProgress(percent, speed, averageSpeed, usedCdn);
        }
    };
    return links;
}

void SetupDlg::OnPaint() {
    if (painter_) {
        painter_->Paint(CurrentTick());
    }
}

void SetupDlg::OnCreate() {
    shadow_.AttachShadow(GetWindow());
}

void SetupDlg::FollowShadow(IWindowHost* window, unsigned message, WPARAM wParam, LPARAM lParam) {
    shadow_.AttachShadow(window);
    shadow_.ParentMessage(window, message, wParam, lParam);
}

int SetupDlg::OnMessage(unsigned message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_CLOSE:
            return OnClose();
        case WM_ERASEBKGND:
            return 1;
        case WM_TIMER:
            if (static_cast<int>(wParam) == kCountdownTimer) {
                OnCountdownTick();
            }
            return 0;
        default:
            break;
    }
    if (!page_ || !page_->IsBuilt()) {
        return 0;
    }
    HostedControls& controls = page_->Controls();
    switch (message) {
        case WM_MOUSEMOVE:
            controls.RouteMouseMove(wParam, PointX(lParam), PointY(lParam));
            return 0;
        case WM_LBUTTONDOWN: {
            const int taken = controls.RoutePress(PointX(lParam), PointY(lParam));
            if (taken != 0) {
                controls.SetMouseDown(true);
            }
            return taken;
        }
        case WM_LBUTTONUP:
            return controls.RouteRelease(PointX(lParam), PointY(lParam));
        default:
            return 0;
    }
}

int SetupDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
    switch (LOWORD(wParam)) {
        case IDOK:
        case IDCANCEL:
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
            ToggleCheck(page_->chkAccept, nullptr);
            page_->btnInstall->SetEnabled(page_->chkAccept->IsChecked());
            return 1;
        case kCmdLicense:
            OpenLink(AppendClientIds(std::string(kWebsiteUrl) +
                                     "/user-license-agreement?source=client"));
            return 1;
        case kCmdBrowse:
            OnBtnBrower();
            return 1;
        case kCmdDesktop:
            ToggleCheck(page_->chkDesktop, &desktopFlag);
            return 1;
        case kCmdJoin:
            ToggleCheck(page_->chkJoin, &joinFlag);
            return 1;
        case kCmdProgram:
            OpenLink(AppendClientIds(std::string(kWebsiteUrl) + "/user-experience?source=client"));
            return 1;
        case kCmdWhatsNew:
            OpenLink(whatsNewUrl_);
            return 1;
        default:
            return CommonDlg::OnCommand(wParam, lParam);
    }
}

void SetupDlg::ToggleCheck(CheckButtonCtrlEx* box, std::atomic<bool>* follower) {
    box->SetChecked(!box->IsChecked());
    if (follower != nullptr) {
        *follower = box->IsChecked();
    }
}

void SetupDlg::OpenLink(const std::string& address) {
    if (!address.empty()) {
        OpenWebAddress(address);
    }
}

void SetupDlg::OnBtnInstall() {
    if (IWindowHost* window = GetWindow()) {
        window->KillTimer(kCountdownTimer);
    }
    const int stage = state_.eInstall;
    LogLine("SetupDlg::OnBtnInstall, eInstall(%d).\n", stage);
    if (stage == AfterInstall) {
        LaunchProductAndClose();
        return;
    }
    if (stage != BeforeInstall && stage != RetryInstall) {
        LogLine("OnBtnInstall(what ?\?\?)");
        return;
    }
    if (!CheckInstallTarget()) {
        return;
    }
    LogLine("OnBtnInstall(OnInstall)");
    CollapseOptionsArea();
    page_->chkCustom->SetVisible(false);
    page_->lblVersion->SetVisible(false);
    optionFlags_ = (page_->chkDesktop->IsChecked() ? 1 : 0) + (page_->chkJoin->IsChecked() ? 2 : 0);
    if (stage == RetryInstall) {
        UpdateCtrlStatus(kLayoutWorking);
    }
    state_.eInstall = OnInstall;
    state_.animMode = AnimIdle;
    animation_->Start();
    StartInstallThread();
}

void SetupDlg::StartInstallThread() {
    // A retry starts after the last attempt's thread has returned (or is returning).
    if (installThread_.joinable()) {
        installThread_.join();
    }
    installThread_ = std::thread([this] { DoInstall(); });
}

void SetupDlg::DoInstall() {
    if (installPlay_) {
        installPlay_(*this);
    } else {
        installer_.DoInstall();
    }
}

bool SetupDlg::Refuse(const std::wstring& title, TextKey text) {
    ShowSkinMessageBox(GetWindow(), title, GetLangText(text), GetLangText(TXT_OK));
    return false;
}

bool SetupDlg::CheckInstallTarget() {
    if (productRecord_.isX64 != 0 && !probes_.is64BitOs()) {
        LogLine("OnBtnInstall(MySkinMessagxBox)");
        return Refuse(L"Quillix", TXT_NEED_64BIT);
    }
    if (!probes_.isSupportedSystem()) {
        LogLine("OnBtnInstall(MySkinMessagxBox)");
        return Refuse(L"Quillix", TXT_NO_VISTA);
    }
    std::wstring folder =
        page_->editFolder != nullptr ? page_->editFolder->GetText() : InstallDir();
    folder.resize(std::min(folder.size(), kFolderTextLimit));
    // A folder is made only from a whole path, never against the setup's working folder.
    const bool wholePath = !folder.empty() && folder[0] == L'/';
    if (wholePath) {
        MakeDirectoryTree(folder);
    }
    const std::string narrowFolder = ToNarrow(folder);
    LogLine("Install Path Info : %s .", narrowFolder.c_str());
    if (!wholePath || !IsDirectory(narrowFolder)) {
        return Refuse(kProductNameWide, TXT_PATH_INVALID);
    }
    const std::wstring oldFolder = InstallDir();
    SetInstallDir(folder);
    const std::int64_t freeMb = probes_.freeSpaceMb(folder);
    LogLine("FreeSpace Info : %lld MB in %s .", static_cast<long long>(freeMb),
            narrowFolder.c_str());
    if (freeMb <= kLeastFreeSpaceMb) {
        return Refuse(L"Quillix", TXT_NO_SPACE);
    }
    if (folder == oldFolder) {
        folderKept = true;
    }
    return true;
}

void SetupDlg::OnCountdownTick() {
    if (page_ && page_->lblCountdown != nullptr) {
        page_->lblCountdown->SetText(
            ReplaceAll(GetLangText(TXT_AUTO_START), L"XXX", std::to_wstring(countdown_) + L" "));
    }
    if (--countdown_ >= 0) {
        return;
    }
    if (IWindowHost* window = GetWindow()) {
        window->KillTimer(kCountdownTimer);
    }
    autoStarted = true;
    OnBtnInstall();
}

void SetupDlg::ToggleCustomOptions() {
    CheckButtonCtrlEx* custom = page_->chkCustom;
    custom->SetChecked(!custom->IsChecked());
    if (custom->IsChecked()) {
        if (IWindowHost* window = GetWindow()) {
            window->KillTimer(kCountdownTimer);
        }
        page_->lblCountdown->SetVisible(false);
        SetWindowHeight(kDesignHeight + kOptionsAreaHeight);
        page_->ShowOptionsArea(true);
    } else {
        CollapseOptionsArea();
    }
}

void SetupDlg::CollapseOptionsArea() {
    SetWindowHeight(kDesignHeight);
    page_->ShowOptionsArea(false);
}

void SetupDlg::SetWindowHeight(int designHeight) {
    IWindowHost* window = GetWindow();
    if (window == nullptr) {
        return;
    }
    const PixelRect rect = window->GetWindowRect();
    const int height = Scale(designHeight);
    if (rect.Height() != height) {
        window->MoveWindow(rect.left, rect.top, rect.Width(), height);
    }
}

void SetupDlg::UpdateCtrlStatus(int variant) {
    if (page_) {
        page_->UpdateCtrlStatus(variant);
    }
}

void SetupDlg::OnBtnClose() {
    LogLine("OnBtnClose(user close)");
    SendMessage(WM_CLOSE, 0, 0);
}

int SetupDlg::OnClose() {
    if (askingToClose_) {
        return 0;
    }
    const int phase = state_.workPhase;
    const bool downloading = phase == PhaseDownloading && !downloadEnded;
    if (downloading || phase == PhaseInstalling) {
        askingToClose_ = true;
        const int answer = AskSkinMessageBox(GetWindow(), L"Norvik", GetLangText(TXT_QUIT_CONFIRM),
                                             GetLangText(TXT_YES), GetLangText(TXT_NO));
        askingToClose_ = false;
        const std::string work = downloading ? "downloading" : "installing";
        const bool yes = answer == kMessageBoxFirstButton;
        if (statsRecord_) {
            statsRecord_->SetExtra("close_app", work + (yes ? "_yes" : "_no"));
        }
        if (!yes) {
            return 0;
        }
    }
    if (IWindowHost* window = GetWindow()) {
        window->Show(ShowMode::Hide);
    }
    state_.closing = true;
    SendCloseReport();
    std::this_thread::sleep_for(closeDelay_);
    RemoveCrashHandler();
    EndDialog(0);
    return 0;
}

int SetupDlg::SendCloseReport() {
    if (statsRecord_) {
        CloseRecord close;
        close.downloadEnded = downloadEnded;
        close.autoStarted = autoStarted;
        close.launched = launched;
        close.folderKept = folderKept;
        close.join = joinFlag;
        close.desktop = desktopFlag;
        SendWithRetries([this, &close] { return statsRecord_->SendFinalReport(close); });
    }
    return 0;
}

void SetupDlg::LaunchProductAndClose() {
    launched = true;
    LogLine("OnBtnInstall(AfterInstall)");
    std::wstring program = GetProgramPathValue();
    PathAppend(program, productRecord_.isX64 != 0 ? L"Norvik Zentaro Downloader64.exe"
                                                  : L"Norvik Zentaro Downloader.exe");
    LogLine("Run Qix!!! %s", ToNarrow(program).c_str());
    RunAsDesktopUser(program, L" --installmode", nullptr, 1);
    LogLine("Finish and Close Setup!");
    SendMessage(WM_CLOSE, 0, 0);
}

void SetupDlg::OnBtnBrower() {
    const std::wstring startFolder = InstallDir();
    LogLine("OnBtnBrower() path = %s", ToNarrow(startFolder).c_str());
    if (!IsDirectory(ToNarrow(startFolder))) {
        MakeDirectoryTree(startFolder);
    }
    IWindowSystem* system = GetWindowSystem();
    FolderChooserLooks looks;
    looks.owner = GetWindow();
    looks.prompt = GetLangText(TXT_SELECT_FOLDER);
    looks.acceptLabel = FolderChooserAcceptLabel(looks.prompt, GetLangText(TXT_OK));
    looks.cancelLabel = GetLangText(TXT_CANCEL);
    std::wstring picked;
    if (system == nullptr || !system->ChooseFolder(looks, startFolder, picked)) {
        LogLine("OnBtnBrower()NULL == idl, error = %p",
                reinterpret_cast<void*>(static_cast<std::uintptr_t>(errno)));
        return;
    }
    const std::wstring folder =
        ProgramFolderForPick(picked, ToWide(HeaderText(productRecord_.folderName)));
    SetInstallDir(folder);
    if (page_->editFolder != nullptr) {
        page_->editFolder->SetText(folder);
    }
}

std::wstring SetupDlg::InstallDir() const {
    std::lock_guard<std::mutex> lock(textsLock_);
    return installDir_;
}

void SetupDlg::SetInstallDir(const std::wstring& folder) {
    std::lock_guard<std::mutex> lock(textsLock_);
    installDir_ = folder;
}

std::shared_ptr<IDownloader> SetupDlg::Downloader() const {
    return std::atomic_load(&downloader_);
}

void SetupDlg::SetDownloader(std::shared_ptr<IDownloader> downloader) {
    std::atomic_store(&downloader_, std::move(downloader));
}

void SetupDlg::SetVersionText(const std::wstring& text) {
    if (page_ && page_->lblVersion != nullptr) {
        page_->lblVersion->SetText(text);
    }
}

}  // namespace norvik
