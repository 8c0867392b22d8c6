// One whole install as the setup window runs it (bench/install.sh drives it): the real install
// sequence with its real pauses, from the press of the main button to the finished page, the
// manifest given on the command line. HOME and NORVIK_SYSTEM_ROOT are the
// caller's fresh folders. Every log line is timed as it is written (all of them go to standard
// error); the phases come from them:
//   phases: check=<s> download=<s> verify=<s> unpack=<s> register=<s> poll=<s>
//           after_download=<s> before_install=<s> first_run=<s> total=<s>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/TextCodec.h"
#include "platform/machine/UserFolders.h"
#include "setup/InstallSequence.h"
#include "setup/LocalMachineSteps.h"
#include "setup/ProductVersion.h"
#include "setup/SetupFacts.h"
#include "system/DirectoryTree.h"
#include "system/InstallLog.h"
#include "system/ProductInfo.h"
#include "text/Localization.h"

namespace norvik {
namespace {

using Clock = std::chrono::steady_clock;

std::mutex linesLock;
std::vector<std::pair<Clock::time_point, std::string>> timedLines;

int TimeLogLine(const char* message) {
    const Clock::time_point now = Clock::now();
    std::lock_guard<std::mutex> hold(linesLock);
    timedLines.emplace_back(now, message);
    return 0;
}

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// When the first line starting with prefix was written; false when none was.
bool FirstLine(const std::string& prefix, Clock::time_point& at) {
    std::lock_guard<std::mutex> hold(linesLock);
    for (const auto& [time, line] : timedLines) {
        if (line.compare(0, prefix.size(), prefix) == 0) {
            at = time;
            return true;
        }
    }
    return false;
}

// When the last line starting with prefix was written before the first one starting with
// before; false when there is none.
bool LastLineBefore(const std::string& prefix, const std::string& before, Clock::time_point& at) {
    std::lock_guard<std::mutex> hold(linesLock);
    bool found = false;
    for (const auto& [time, line] : timedLines) {
        if (line.compare(0, before.size(), before) == 0) {
            break;
        }
        if (line.compare(0, prefix.size(), prefix) == 0) {
            at = time;
            found = true;
        }
    }
    return found;
}

// Every log line with its time after the first one, on standard error.
void TraceLines() {
    std::lock_guard<std::mutex> hold(linesLock);
    for (const auto& [time, line] : timedLines) {
        const bool ended = !line.empty() && line.back() == '\n';
        std::fprintf(stderr, "%9.3f %s%s", Seconds(timedLines.front().first, time), line.c_str(),
                     ended ? "" : "\n");
    }
}

// The window's part is drawing; the bench only lets the attempt run.
class SilentObserver final : public IInstallObserver {
  public:
    void OnPhase(InstallPhase) override {}
    void OnDownloadPercent(int) override {}
    void OnInstallPermille(int) override {}
    void OnUnpackFailed() override {}
    void OnFinished(const InstallOutcome&) override {}
    void OnFailed(InstallFailure) override {}
    void OnRetryOffered() override {}
};

bool PrintPhases(Clock::time_point press) {
    const char* marks[] = {"Download_InitDownload : start download dispatch",
                           "Download_CheckFinish : Finish download.",
                           "Download Finish Result : succeed",
                           "Begin install...",
                           "Do Install File",
                           "Begin depack file.",
                           "Install File Result",
                           "Run Install Params",
                           "Run main exe install : ExitCode",
                           "Finish(AfterInstall)"};
    std::map<std::string, Clock::time_point> at;
    at["press"] = press;
    for (const char* mark : marks) {
        if (!FirstLine(mark, at[mark])) {
            std::fprintf(stderr, "install bench: no \"%s\" in the log\n", mark);
            return false;
        }
    }
    if (!LastLineBefore("Download_CheckFinish.", "Download_CheckFinish : Finish download.",
                        at["all bytes in"])) {
        std::fprintf(stderr, "install bench: the download never ended\n");
        return false;
    }
    const auto span = [&](const char* from, const char* to) { return Seconds(at[from], at[to]); };
    const double afterDownload = 2.0;
    const double poll =
        span("Download_CheckFinish : Finish download.", "Download Finish Result : succeed") -
        afterDownload;
    std::printf(
        "phases: check=%.3f download=%.3f verify=%.3f unpack=%.3f register=%.3f poll=%.3f "
        "after_download=%.3f before_install=%.3f first_run=%.3f total=%.3f\n",
        span("press", "Download_InitDownload : start download dispatch"),
        span("Download_InitDownload : start download dispatch", "all bytes in"),
        span("all bytes in", "Download_CheckFinish : Finish download."),
        span("Begin depack file.", "Install File Result"),
        span("Install File Result", "Finish(AfterInstall)") -
            span("Run Install Params", "Run main exe install : ExitCode"),
        poll, afterDownload, span("Begin install...", "Do Install File"),
        span("Run Install Params", "Run main exe install : ExitCode"),
        span("press", "Finish(AfterInstall)"));
    return true;
}

}  // namespace
}  // namespace norvik

int main(int argc, char** argv) {
    using namespace norvik;
    if (argc != 2) {
        std::fprintf(stderr, "usage: norvik_install_bench MANIFEST_FILE\n");
        return 2;
    }
    std::ifstream manifestFile(argv[1]);
    std::stringstream manifest;
    manifest << manifestFile.rdbuf();
    const std::string manifestText = manifest.str();

    GetLog().Open(ToWide(DocumentsFolder() + "/install-bench.log"));
    GetLog().SetLogCallback(TimeLogLine);
    SetupLanguage(L"Norvik Zentaro Downloader", 0);

    InstallSources sources = EmbeddedInstallSources();
    sources.readManifest = [&manifestText](bool, std::string& text) {
        text = manifestText;
        return true;
    };
    sources.machineSteps = MakeLocalMachineSteps({sources.readManifest, ListRunningProcesses});
    SilentObserver observer;
    InstallSequence sequence(observer, sources);
    const ProductInfoHolder profile = GetProductInfo();
    const SetupFacts facts = ReadSetupFacts(profile, true);
    InstallRequest request;
    request.packageBaseName = profile->GetPackageBaseName();
    request.versionText = ProductVersion().Text();
    request.manifestUrl = profile->GetConfigUrl();
    request.programFolder = facts.installDir;
    request.optionFlags = 3;
    request.productRecord = facts.productRecord;
    request.sourceTag = facts.sourceTag;
    MakeDirectoryTree(facts.installDir);
    const Clock::time_point press = Clock::now();
    sequence.DoInstall(request);
    TraceLines();
    return PrintPhases(press) ? 0 : 1;
}
