/*
 * Runs one install attempt from download to registration, reporting each point to an
 * IInstallObserver. DoInstall picks the phase: with no package path yet it runs the download
 * phase, which stores the path after a finished download and calls DoInstall again. The install
 * phase takes the setup file through IMachineSteps, unpacks it, makes shortcuts, opens the finish
 * page, runs the product once and writes the uninstall entry. The downloader pointer is swapped
 * atomically for readers on other threads, results sit under resultsLock_, and old downloaders are
 * released on disposer threads that the destructor joins.
 */
#include "setup/InstallSequence.h"

#include <chrono>
#include <cstdio>
#include <cstring>

#include "package/SetupFileHeader.h"
#include "package/SevenZipConsole.h"
#include "package/UnpackSetupFile.h"
#include "platform/MonotonicTick.h"
#include "platform/TextCodec.h"
#include "platform/files/FileAccess.h"
#include "platform/files/FileChecks.h"
#include "setup/DownloadTarget.h"
#include "setup/FinishPage.h"
#include "setup/InstallId.h"
#include "setup/LocalMachineSteps.h"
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
#include "telemetry/InstallStatistics.h"
#include "text/Localization.h"

namespace norvik {
namespace {

using std::chrono::milliseconds;

// Resource ids of the two embedded manifests; ReadEmbeddedManifest picks one by word size.
constexpr int kManifestX86 = 501;
constexpr int kManifestX64 = 502;
// Pause held on the reporting thread after an unpack finish or failure report, before
// OnUnpackProgress returns.
constexpr milliseconds kAfterUnpackReport(200);
// Number of rounds in which the user icon refresh and the machine icon refresh run together.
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

bool ReadEmbeddedManifest(bool isX64, std::string& manifest) {
    return LoadTextResource(isX64 ? kManifestX64 : kManifestX86, "XML", manifest);
}

// The production wiring: manifests come from the embedded resources, the downloader from
// CreateDownloader, and the machine steps from MakeLocalMachineSteps with the same manifest reader
// and the running-process list.
InstallSources EmbeddedInstallSources() {
    InstallSources sources;
    sources.readManifest = ReadEmbeddedManifest;
    sources.makeDownloader = [](std::unique_ptr<IDownloader>& made) {
        return CreateDownloader(made);
    };
    sources.machineSteps = MakeLocalMachineSteps({ReadEmbeddedManifest, ListRunningProcesses});
    return sources;
}

InstallSequence::InstallSequence(IInstallObserver& observer, InstallSources sources,
                                 InstallPacing pacing)
    : observer_(observer), sources_(std::move(sources)), pacing_(pacing) {}

// Joins every disposer thread, so all handed-off downloaders and manifests are released before the
// sequence ends.
InstallSequence::~InstallSequence() {
    for (std::thread& disposer : disposers_) {
        if (disposer.joinable()) {
            disposer.join();
        }
    }
}

void InstallSequence::DoInstall(const InstallRequest& request) {
    // Marked on every call, including the second call that the download phase makes.
    UpdateResults([](InstallResults& results) { results.installClicked = true; });
    if (request.statistics != nullptr) {
        request.statistics->MarkSetupStarted();
    }
    // packagePath_ is set only after a finished download, so from then on DoInstall goes straight
    // to the install phase.
    if (packagePath_.empty()) {
        RunDownloadPhase(request);
    } else {
        RunInstallPhase(request);
    }
}

std::shared_ptr<IDownloader> InstallSequence::Downloader() const {
    return std::atomic_load(&downloader_);
}

InstallResults InstallSequence::Results() const {
    std::lock_guard<std::mutex> lock(resultsLock_);
    return results_;
}

void InstallSequence::UpdateResults(const std::function<void(InstallResults&)>& change) {
    std::lock_guard<std::mutex> lock(resultsLock_);
    change(results_);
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

void InstallSequence::RunDownloadPhase(const InstallRequest& request) {
    observer_.OnPhase(InstallPhase::Downloading);
    // A file nothing here could unpack is not downloaded; the check logs why. The attempt ends as
    // a failed download does, after its pause, so that "Try Again" looks again.
    if (!CheckSevenZipCanRun()) {
        Sleep(pacing_.afterDownload);
        observer_.OnPhase(InstallPhase::DownloadEnded);
        LogLine("Download Failed. Show retry.\n");
        observer_.OnRetryOffered();
        return;
    }
    const std::wstring target = DownloadTargetPath(request.packageBaseName, request.versionText);
    const std::string narrowTarget = ToNarrow(target);

    // Any downloader left by an earlier attempt is handed off with its manifest, and the shared
    // pointer is cleared, before a new one is made.
    DisposeDownloader(Downloader(), manifest_);
    std::atomic_store(&downloader_, std::shared_ptr<IDownloader>());
    std::unique_ptr<IDownloader> made;
    // Without a downloader the attempt ends after this log line, and no retry is offered.
    if (!sources_.makeDownloader || !sources_.makeDownloader(made) || !made) {
        LogLine("SetupDlg::DoInstall pDownload = NULL.\n");
        return;
    }
    const std::shared_ptr<IDownloader> downloader(std::move(made));
    std::atomic_store(&downloader_, downloader);
    if (request.statistics != nullptr) {
        request.statistics->MarkDownloadStarted();
    }
    downloadEnded_ = false;
    std::string manifestUrl = request.manifestUrl;
    // The ".test" suffix changes only the logged address; the downloader is given the manifest
    // text, not this URL.
    if (IsTestMode()) {
        manifestUrl += ".test";
    }
    downloader->SetCallback(
        [this](int kind, int value, int extra) { return OnDownloadProgress(kind, value, extra); });
    auto manifest = std::make_shared<std::string>();
    const bool isX64 = request.productRecord.isX64 != 0;
    // An empty manifest counts as missing. The attempt ends with NoManifest and no retry.
    if (!sources_.readManifest || !sources_.readManifest(isX64, *manifest) || manifest->empty()) {
        observer_.OnFailed(InstallFailure::NoManifest);
        return;
    }
    // Kept so that a later attempt's DisposeDownloader can release it together with this
    // downloader.
    manifest_ = manifest;
    const HRESULT loading =
        downloader->LoadConfigFromMemory(manifest->c_str(), manifest->size(), narrowTarget);
    LogLine("Url : %s\n", manifestUrl.c_str());

    // The download-ended flag was cleared before the downloader started: clearing it again
    // here could lose a report that already came, and the wait would never end.
    const std::uint32_t startTick = CurrentTick();
    // A failed load skips the wait. Otherwise the loop runs while the downloader is busy or has
    // not yet reported its end.
    while (!FAILED(loading) && (downloader->IsDownloading() || !downloadEnded_)) {
        Sleep(pacing_.poll);
    }
    // Truncated to whole seconds: an elapsed 12999 ticks gives 12.
    std::int32_t seconds = static_cast<std::int32_t>((CurrentTick() - startTick) / 1000);
    Sleep(pacing_.afterDownload);
    // When the finish report said no download was needed, 1 second is recorded instead of the
    // measured time.
    if (noDownloadNeeded_) {
        seconds = 1;
    }
    UpdateResults([seconds](InstallResults& results) { results.downloadSeconds = seconds; });
    const DownloadState downloadState = downloader->GetState();
    LogLine("Download Finish Result : %s(%d).\n",
            downloadState == DownloadFinished ? "succeed" : "failed",
            static_cast<int>(downloadState));
    RecordDownloadResult(request, *downloader, downloadState);
    // The downloader is stopped and unpublished before disposal, so other threads stop reaching it
    // through Downloader().
    downloader->Stop();
    std::atomic_store(&downloader_, std::shared_ptr<IDownloader>());
    DisposeDownloader(downloader, manifest);
    manifest_.reset();

    // The ".cfg" file next to the target is removed whether or not the download succeeded.
    const std::string companion = narrowTarget + ".cfg";
    if (FileExists(companion)) {
        std::remove(companion.c_str());
    }
    // Both a finished state and a regular file at the target are needed. A finished state with the
    // file missing still offers a retry.
    if (downloadState == DownloadFinished && IsRegularFile(narrowTarget)) {
        LogLine("Begin install...\n");
        packagePath_ = target;
        observer_.OnPhase(InstallPhase::Installing);
        Sleep(pacing_.beforeInstall);
        // Re-enters DoInstall, which now sees packagePath_ set and runs the install phase, marking
        // installClicked and the setup start again.
        DoInstall(request);
        return;
    }
    LogLine("Download Failed. Show retry.\n");
    observer_.OnRetryOffered();
}

void InstallSequence::RecordDownloadResult(const InstallRequest& request, IDownloader& downloader,
                                           DownloadState state) {
    const bool succeeded = state == DownloadFinished;
    if (request.statistics != nullptr) {
        request.statistics->SetUrlInfo(downloader.GetCheckedUrls(), downloader.GetUsedUrls());
        request.statistics->SetDownloadResult(
            succeeded, downloader.GetErrorCode(), downloader.GetErrorString(),
            downloader.GetLastCurlCode(), downloader.GetFailUrl(), downloader.GetRepairUrl());
    }
    // Read again outside the statistics branch, so the results are filled even when there is no
    // statistics record.
    const int errorCode = downloader.GetErrorCode();
    const std::string errorText = downloader.GetErrorString();
    UpdateResults([&](InstallResults& results) {
        results.downloadOk = succeeded;
        results.downloadErrorCode = errorCode;
        results.downloadErrorText = errorText;
    });
}

void InstallSequence::RunInstallPhase(const InstallRequest& request) {
    observer_.OnPhase(InstallPhase::Unpacking);
    InstallStatistics* statistics = request.statistics;
    if (statistics != nullptr) {
        statistics->MarkInstallStarted();
    }
    IMachineSteps& machine = *sources_.machineSteps;
    LogLine("Do Install File : %s", ToNarrow(packagePath_).c_str());
    SetupFileHeader productRecord = request.productRecord;
    // May replace productRecord with the header of the helper's copy, so the word size, folder
    // name and version below come from the downloaded file when it has a header.
    TakeSetupFile(productRecord);
    const bool isX64 = productRecord.isX64 != 0;
    const std::string folderName = HeaderText(productRecord.folderName);
    // Running copies are closed twice: first in the folder the checks accepted, then in the folder
    // actually used.
    machine.CloseRunningProducts(request.programFolder);

    std::wstring installDir = request.programFolder;
    // If the accepted folder does not exist, GetProgramPath works it out again from the folder
    // name and word size.
    if (!IsDirectory(ToNarrow(installDir))) {
        GetProgramPath(installDir, ToWide(folderName), false, isX64);
    }
    LogLine("Install Path : %s", ToNarrow(installDir).c_str());
    std::wstring uninstaller = installDir;
    const bool hasOldVersion =
        PathAppend(uninstaller, ToWide(kUninstallerName)) && FileExists(ToNarrow(uninstaller));
    const bool isNew = IsNewInstall(hasOldVersion, ProductFactsOf(productRecord));
    machine.CloseRunningProducts(installDir);

    LogLine("Begin depack file.\n");
    // The earlier install's files go by its list inside the unpack, once the new ones are in
    // place: a failed unpack leaves the earlier install whole, and what the list does not name
    // stays. The two lines keep their place in the log.
    LogLine("Begin delete file.(%s)", ToNarrow(installDir).c_str());
    LogLine("End delete file.");
    const UnpackOutcome unpacked = machine.Unpack(
        installDir, [this](std::int32_t kind, std::int32_t value, std::int32_t extra) {
            return OnUnpackProgress(kind, value, extra);
        });
    LogLine("Install File Result %0X", static_cast<unsigned>(unpacked.result));
    UpdateResults(
        [&unpacked](InstallResults& results) { results.unpackOk = unpacked.result >= 0; });
    if (unpacked.result < 0) {
        // Returns before the shortcuts, the finish page and the first run.
        EndFailedUnpack(request, unpacked);
        return;
    }

    // From here on the folder the unpack reports is used; it need not equal installDir.
    const std::wstring& programFolder = unpacked.programFolder;
    // Bit 0 of optionFlags asks for a desktop shortcut. Bit 1 goes below into the first run's
    // arguments.
    CreateShortcutsAndRefresh(programFolder, isX64, (request.optionFlags & 1) != 0);
    // A new id for each install. It goes both into the results and into the first run's arguments.
    const std::string installId = MakeInstallId();
    const bool finishPageShown = ShowFinishWebPage(
        isNew, hasOldVersion, HeaderText(productRecord.version), request.sourceTag);
    UpdateResults([&](InstallResults& results) {
        results.installId = installId;
        results.finishPageShown = finishPageShown;
    });
    LogLine("New : %d, Has old version : %d, MiniMode : %d\n", isNew, hasOldVersion, 0);
    LogLine("Run MainExe.exe /install");
    // downloadSeconds is read back from the results the download phase filled in.
    machine.RunMainExecutable(ComposeInstallArguments((request.optionFlags & 2) != 0, installId,
                                                      isNew, Results().downloadSeconds),
                              pacing_.firstRunStep);

    LogLine("UpdateCtrlStatus(AfterInstall)");
    // OnFinished comes before WriteUninstallEntry, so the finished page shows while registration
    // runs; Done follows after it.
    observer_.OnFinished(InstallOutcome{programFolder, isX64});
    machine.WriteUninstallEntry(request.optionFlags);
    observer_.OnPhase(InstallPhase::Done);
    LogLine("Finish(AfterInstall)");
    if (statistics != nullptr) {
        statistics->SetInstallResult(true, unpacked.unpackError,
                                     UnpackErrorNameOf(unpacked.unpackError), finishPageShown);
    }
}

// Leaves productRecord unchanged when the file cannot be opened, the helper rejects it, or the
// copy has no header.
void InstallSequence::TakeSetupFile(SetupFileHeader& productRecord) {
    // Opened with this process's own rights: the window side reads only what its user can.
    const OpenedFile setupFile = OpenForReading(ToNarrow(packagePath_));
    std::optional<SetupFileHeader> copyHeader;
    if (setupFile.fd.IsOpen() &&
        sources_.machineSteps->TakeSetupFile(setupFile.fd.Get(), productRecord.isX64 != 0,
                                             copyHeader) &&
        copyHeader) {
        productRecord = *copyHeader;
    }
}

// Reports the finish-page flag as currently recorded, since this attempt never reaches the page.
void InstallSequence::EndFailedUnpack(const InstallRequest& request, const UnpackOutcome& outcome) {
    LogLine("Install File FAILED error code = %0X, last error = %d.\n",
            static_cast<unsigned>(outcome.result), outcome.unpackError);
    if (request.statistics != nullptr) {
        request.statistics->SetInstallResult(false, outcome.unpackError,
                                             UnpackErrorNameOf(outcome.unpackError),
                                             Results().finishPageShown);
    }
    observer_.OnFailed(InstallFailure::UnpackFailed);
}

void InstallSequence::CreateShortcutsAndRefresh(const std::wstring& programFolder, bool isX64,
                                                bool desktopShortcut) {
    const ShortcutTexts texts = ShortcutTextsOfLanguage();
    CreateUserShortcuts(programFolder, isX64, desktopShortcut, texts);
    sources_.machineSteps->CreateAllUsersMenuEntries(texts);
    // Three rounds give six refreshes, the user's and then the machine's in each round.
    for (int refresh = 0; refresh < kIconRefreshes; ++refresh) {
        RefreshUserIcons();
        sources_.machineSteps->RefreshSystemIcons();
    }
    LogLine("Refresh Icons Finish.");
}

// Called from the downloader's side and always returns 1. Kinds other than progress, failure and
// finish are ignored.
int InstallSequence::OnDownloadProgress(int kind, int value, int extra) {
    switch (kind) {
        case NotifyProgress:
            if (extra != 0) {
                // Worked in double so the product with 100 cannot overflow an int: 512 of 2048
                // gives 25. A total of 0 reports nothing.
                const int percent = static_cast<int>(static_cast<double>(value) * 100 / extra);
                observer_.OnDownloadPercent(percent);
                std::fprintf(stderr, "Current Download Pos : %d.\n", percent);
            }
            break;
        case NotifyFailed:
            // downloadEnded_ lets the wait in RunDownloadPhase end once the downloader has also
            // stopped.
            downloadEnded_ = true;
            observer_.OnPhase(InstallPhase::DownloadEnded);
            break;
        case NotifyFinished:
            // An extra of 1 on the finish report means nothing had to be fetched, which
            // RunDownloadPhase records as 1 second.
            if (extra == 1) {
                noDownloadNeeded_ = true;
            }
            downloadEnded_ = true;
            observer_.OnPhase(InstallPhase::Downloaded);
            break;
        default:
            break;
    }
    return 1;
}

// Maps the unpack's reports onto the observer's 0 to 1000 scale. The sleeps here hold up whichever
// thread delivers the report.
int InstallSequence::OnUnpackProgress(std::int32_t kind, std::int32_t value,
                                      std::int32_t /*extra*/) {
    switch (kind) {
        case kProgressUnpackStarted:
            observer_.OnInstallPermille(0);
            break;
        case kProgressUnpackFinished:
            observer_.OnInstallPermille(1000);
            observer_.OnPhase(InstallPhase::Unpacked);
            Sleep(kAfterUnpackReport);
            observer_.OnPhase(InstallPhase::Waiting);
            break;
        case kProgressUnpackFailed:
            observer_.OnUnpackFailed();
            Sleep(kAfterUnpackReport);
            break;
        case kProgressPerMille:
            // Values above 1000 are dropped, not clamped.
            if (value <= 1000) {
                observer_.OnInstallPermille(value);
            }
            break;
        case kProgressExtractPercent:
            // Percent is scaled by ten: 47 percent shows as 470.
            observer_.OnInstallPermille(value * 10);
            break;
        default:
            break;
    }
    return 1;
}

}  // namespace norvik
