#include "setup/InstallSequence.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "package/SetupFileHeader.h"
#include "package/SevenZipConsole.h"
#include "package/UnpackSetupFile.h"
#include "platform/MonotonicTick.h"
#include "platform/TextCodec.h"
#include "platform/files/FileChecks.h"
#include "setup/DownloadTarget.h"
#include "setup/FinishPage.h"
#include "setup/InstallId.h"
#include "setup/MainExecutableRun.h"
#include "setup/ProgramFolderGuard.h"
#include "setup/SetupDlg.h"
#include "system/DebugSettings.h"
#include "system/IconRefresh.h"
#include "system/InstallLog.h"
#include "system/OldVersion.h"
#include "system/PathText.h"
#include "system/ProcessValues.h"
#include "system/ProductInfo.h"
#include "system/ProductPrograms.h"
#include "system/ResourceStore.h"
#include "system/ShortcutSet.h"
#include "system/UninstallItem.h"
#include "text/Localization.h"
#include "ui/SystemMessageBox.h"

namespace norvik {
namespace {

using std::chrono::milliseconds;

constexpr int kManifestX86 = 501;
constexpr int kManifestX64 = 502;
constexpr milliseconds kAfterUnpackReport(200);
constexpr int kIconRefreshes = 3;
// The unpack's progress in per mille (the download's kind, shared by the callback type).
constexpr std::int32_t kProgressPerMille = 3;

void Sleep(milliseconds period) {
    std::this_thread::sleep_for(period);
}

ShortcutTexts ShortcutTextsOfLanguage() {
    return {GetLangText(TXT_SC_APPLICATION), GetLangText(TXT_SC_UNINSTALL),
            GetLangText(TXT_SC_HOMEPAGE), GetLangText(TXT_SC_ONLINE_DESC),
            GetLangText(TXT_SC_UNINSTALL_DESC)};
}

}  // namespace

InstallSources EmbeddedInstallSources() {
    InstallSources sources;
    sources.readManifest = [](bool isX64, std::string& manifest) {
        return LoadTextResource(isX64 ? kManifestX64 : kManifestX86, "XML", manifest);
    };
    sources.processes = ListRunningProcesses;
    return sources;
}

InstallSequence::InstallSequence(SetupDlg& window)
    : window_(window), sources_(EmbeddedInstallSources()) {}

InstallSequence::~InstallSequence() {
    for (std::thread& disposer : disposers_) {
        if (disposer.joinable()) {
            disposer.join();
        }
    }
}

void InstallSequence::DoInstall() {
    results_.installClicked = true;
    if (InstallStatistics* statistics = window_.Statistics()) {
        statistics->MarkSetupStarted();
    }
    if (packagePath_.empty()) {
        DownloadPhase();
    } else {
        InstallPhase();
    }
}

void InstallSequence::DisposeDownloader(std::shared_ptr<IDownloader> downloader,
                                        std::shared_ptr<const std::string> manifest) {
    if (!downloader) {
        return;
    }
    // The manifest text goes only after the downloader, whose workers may still read it.
    disposers_.emplace_back(
        [downloader = std::move(downloader), manifest = std::move(manifest)]() mutable {
            downloader.reset();
            manifest.reset();
        });
}

void InstallSequence::DownloadPhase() {
    SetupWindowState& state = window_.State();
    state.workPhase = PhaseDownloading;
    // A file nothing here could unpack is not downloaded; the check logs why. The attempt ends as
    // a failed download does, after its pause, so that "Try Again" looks again.
    if (!CheckSevenZipCanRun()) {
        Sleep(pacing_.afterDownload);
        LogLine("Download Failed. Show retry.\n");
        state.eInstall = RetryInstall;
        window_.UpdateCtrlStatus(kLayoutRetry);
        return;
    }
    const ProductInfoHolder profile = GetProductInfo();
    const std::wstring target = DownloadTargetPath(
        profile ? profile->GetPackageBaseName() : std::string(), ProductVersionText().Get());
    const std::string narrowTarget = ToNarrow(target);

    DisposeDownloader(window_.Downloader(), manifest_);
    window_.SetDownloader(nullptr);
    std::unique_ptr<IDownloader> made;
    if (!CreateDownloader(made) || !made) {
        LogLine("SetupDlg::DoInstall pDownload = NULL.\n");
        return;
    }
    const std::shared_ptr<IDownloader> downloader(std::move(made));
    window_.SetDownloader(downloader);
    if (InstallStatistics* statistics = window_.Statistics()) {
        statistics->MarkDownloadStarted();
    }
    window_.downloadEnded = false;
    state.downloadPercent = 0;
    std::string manifestUrl = profile ? profile->GetConfigUrl() : std::string();
    if (IsTestMode()) {
        manifestUrl += ".test";
    }
    downloader->SetCallback(
        [this](int kind, int value, int extra) { return OnDownloadProgress(kind, value, extra); });
    auto manifest = std::make_shared<std::string>();
    const bool isX64 = window_.ProductRecord().isX64 != 0;
    if (!sources_.readManifest || !sources_.readManifest(isX64, *manifest) || manifest->empty()) {
        window_.UpdateCtrlStatus(kLayoutRetry);
        return;
    }
    manifest_ = manifest;
    const HRESULT loading =
        downloader->LoadConfigFromMemory(manifest->c_str(), manifest->size(), narrowTarget);
    LogLine("Url : %s\n", manifestUrl.c_str());

    // The download-ended flag was cleared before the downloader started: clearing it again
    // here could lose a report that already came, and the wait would never end.
    const std::uint32_t startTick = CurrentTick();
    state.downloadStartTick = startTick;
    while (!FAILED(loading) && (downloader->IsDownloading() || !window_.downloadEnded)) {
        state.usedCdn = downloader->IsUsingAma();
        Sleep(pacing_.poll);
    }
    results_.downloadSeconds = static_cast<std::int32_t>((CurrentTick() - startTick) / 1000);
    Sleep(pacing_.afterDownload);
    if (noDownloadNeeded_) {
        results_.downloadSeconds = 1;
    }
    const DownloadState downloadState = downloader->GetState();
    LogLine("Download Finish Result : %s(%d).\n",
            downloadState == DownloadFinished ? "succeed" : "failed",
            static_cast<int>(downloadState));
    RecordDownloadResult(*downloader, downloadState);
    downloader->Stop();
    window_.SetDownloader(nullptr);
    DisposeDownloader(downloader, manifest);
    manifest_.reset();

    const std::string companion = narrowTarget + ".cfg";
    if (FileExists(companion)) {
        std::remove(companion.c_str());
    }
    if (downloadState == DownloadFinished && IsRegularFile(narrowTarget)) {
        LogLine("Begin install...\n");
        packagePath_ = target;
        window_.UpdateCtrlStatus(kLayoutWorking);
        state.eInstall = OnInstall;
        state.animMode = AnimProgress;
        Sleep(pacing_.beforeInstall);
        DoInstall();
        return;
    }
    LogLine("Download Failed. Show retry.\n");
    state.eInstall = RetryInstall;
    window_.UpdateCtrlStatus(kLayoutRetry);
}

void InstallSequence::RecordDownloadResult(IDownloader& downloader, DownloadState state) {
    const bool succeeded = state == DownloadFinished;
    if (InstallStatistics* statistics = window_.Statistics()) {
        statistics->SetUrlInfo(downloader.GetCheckedUrls(), downloader.GetUsedUrls());
        statistics->SetDownloadResult(succeeded, downloader.GetErrorCode(),
                                      downloader.GetErrorString(), downloader.GetLastCurlCode(),
                                      downloader.GetFailUrl(), downloader.GetRepairUrl());
    }
    results_.downloadOk = succeeded;
    results_.downloadErrorCode = downloader.GetErrorCode();
    results_.downloadErrorText.Set(downloader.GetErrorString());
    window_.State().usedCdn = downloader.IsUsingAma();
}

void InstallSequence::InstallPhase() {
    SetupWindowState& state = window_.State();
    state.workPhase = PhaseInstalling;
    InstallStatistics* statistics = window_.Statistics();
    if (statistics != nullptr) {
        statistics->MarkInstallStarted();
    }
    LogLine("Do Install File : %s", ToNarrow(packagePath_).c_str());
    SetupFileHeader& productRecord = window_.ProductRecord();
    ReadSetupFileHeader(packagePath_.c_str(), productRecord);
    const bool isX64 = productRecord.isX64 != 0;
    const std::string folderName = HeaderText(productRecord.folderName);
    RunningProductGuard(window_.InstallDir(), sources_.processes).CloseRunningProducts();

    if (!IsDirectory(ToNarrow(window_.InstallDir()))) {
        std::wstring proposed;
        GetProgramPath(proposed, ToWide(folderName), false, isX64);
        window_.SetInstallDir(proposed);
    }
    const std::wstring installDir = window_.InstallDir();
    LogLine("Install Path : %s", ToNarrow(installDir).c_str());
    std::wstring uninstaller = installDir;
    const bool hasOldVersion =
        PathAppend(uninstaller, ToWide(kUninstallerName)) && FileExists(ToNarrow(uninstaller));
    const bool isNew = IsNewInstall(hasOldVersion, ProductFactsOf(productRecord));
    RunningProductGuard(installDir, sources_.processes).CloseRunningProducts();

    LogLine("Begin depack file.\n");
    LogLine("Begin delete file.(%s)", ToNarrow(installDir).c_str());
    EmptyOwnProgramFolder(installDir, folderName);
    LogLine("End delete file.");
    const HRESULT result = UnpackSetupFile(
        packagePath_.c_str(),
        [this](std::int32_t kind, std::int32_t value, std::int32_t extra) {
            return OnUnpackProgress(kind, value, extra);
        },
        installDir.c_str(), true, true);
    LogLine("Install File Result %0X", static_cast<unsigned>(result));
    results_.unpackOk = result >= 0;
    if (result < 0) {
        EndFailedUnpack(result);
        return;
    }

    const std::wstring programFolder = GetProgramPathValue();
    CreateShortcutsAndRefresh(programFolder, isX64);
    results_.installId.Set(MakeInstallId());
    results_.finishPageShown = ShowFinishWebPage(
        isNew, hasOldVersion, HeaderText(productRecord.version), window_.SourceTag());
    LogLine("New : %d, Has old version : %d, MiniMode : %d\n", isNew, hasOldVersion, 0);
    LogLine("Run MainExe.exe /install");
    RunMainExecutableOnce(programFolder, isX64, isNew);

    LogLine("UpdateCtrlStatus(AfterInstall)");
    window_.UpdateCtrlStatus(kLayoutFinished);
    state.eInstall = AfterInstall;
    WriteUninstallItem(ProductFactsOf(productRecord), programFolder, window_.OptionFlags());
    state.animMode = AnimDone;
    state.workPhase = PhaseDone;
    for (int again = 0; again < 3; ++again) {
        window_.UpdateCtrlStatus(kLayoutFinished);
    }
    LogLine("Finish(AfterInstall)");
    if (statistics != nullptr) {
        statistics->SetInstallResult(true, GetUnpackError(), GetUnpackErrorName(),
                                     results_.finishPageShown);
    }
}

void InstallSequence::EndFailedUnpack(std::int32_t result) {
    LogLine("Install File FAILED error code = %0X, last error = %d.\n",
            static_cast<unsigned>(result), GetUnpackError());
    window_.UpdateCtrlStatus(kLayoutFinished);
    window_.State().eInstall = AfterInstall;
    if (InstallStatistics* statistics = window_.Statistics()) {
        statistics->SetInstallResult(false, GetUnpackError(), GetUnpackErrorName(),
                                     results_.finishPageShown);
    }
    window_.State().workPhase = PhaseDone;
}

void InstallSequence::CreateShortcutsAndRefresh(const std::wstring& programFolder, bool isX64) {
    const bool desktopShortcut = (window_.OptionFlags() & 1) != 0;
    CreateShortcutSet(programFolder, isX64, desktopShortcut, ShortcutTextsOfLanguage());
    for (int refresh = 0; refresh < kIconRefreshes; ++refresh) {
        RefreshIcons();
    }
    LogLine("Refresh Icons Finish.");
}

void InstallSequence::RunMainExecutableOnce(const std::wstring& programFolder, bool isX64,
                                            bool isNew) {
    const std::wstring program = MainExecutablePath(programFolder, isX64);
    if (!IsRegularFile(ToNarrow(program))) {
        LogLine("Run exe failed. main exe con't found\n.");
        return;
    }
    const bool joinPlan = (window_.OptionFlags() & 2) != 0;
    const std::string arguments = ComposeInstallArguments(joinPlan, results_.installId.Get(), isNew,
                                                          results_.downloadSeconds);
    LogLine("Run Install Params: %s.\n", arguments.c_str());
    const RunningProductGuard guard(programFolder, sources_.processes);
    const std::wstring programName = ToWide(MainExecutableName(isX64));
    InstallRunOutcome outcome;
    RunMainExecutableForInstall(
        program, arguments, pacing_.firstRunStep,
        [&guard, &programName] {
            std::uint32_t processId = 0;
            return guard.FindProcessByName(programName, processId) && processId > 0;
        },
        outcome);
    LogLine("Run main exe install : ExitCode(%d), nWaitCount(%d).\n", outcome.exitCode,
            outcome.waitCount);
}

int InstallSequence::OnDownloadProgress(int kind, int value, int extra) {
    SetupWindowState& state = window_.State();
    switch (kind) {
        case NotifyProgress:
            if (extra != 0) {
                state.downloadPercent =
                    static_cast<std::int32_t>(static_cast<double>(value) * 100 / extra);
                std::fprintf(stderr, "Current Download Pos : %d.\n",
                             static_cast<int>(state.downloadPercent));
            }
            break;
        case NotifyFailed:
            window_.downloadEnded = true;
            break;
        case NotifyFinished:
            if (extra == 1) {
                noDownloadNeeded_ = true;
            }
            state.downloadDone = true;
            window_.downloadEnded = true;
            break;
        default:
            break;
    }
    return 1;
}

int InstallSequence::OnUnpackProgress(std::int32_t kind, std::int32_t value,
                                      std::int32_t /*extra*/) {
    SetupWindowState& state = window_.State();
    switch (kind) {
        case kProgressUnpackStarted:
            state.installPermille = 0;
            break;
        case kProgressUnpackFinished:
            state.installPermille = 1000;
            state.launchEnabled = true;
            Sleep(kAfterUnpackReport);
            state.animMode = AnimWaiting;
            break;
        case kProgressUnpackFailed:
            ShowSystemMessageBox(window_.GetWindow(), L"Install Failed!", L"ERROR", state.closing);
            state.launchEnabled = false;
            Sleep(kAfterUnpackReport);
            break;
        case kProgressPerMille:
            if (value <= 1000) {
                state.installPermille = value;
            }
            break;
        case kProgressExtractPercent:
            state.installPermille = value * 10;
            break;
        default:
            break;
    }
    return 1;
}

}  // namespace norvik
