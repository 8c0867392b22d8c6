// One whole install as the setup window runs it (bench/install.sh drives it): the real install
// sequence with its real pauses, on the headless window, from the press of the main button to
// the finished page, the manifest given on the command line. HOME and NORVIK_SYSTEM_ROOT are the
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
#include "setup/SetupDlg.h"
#include "system/InstallLog.h"
#include "tests/support/HeadlessWindowHost.h"
#include "tests/support/HeadlessWindowSystem.h"
#include "ui/DialogRunner.h"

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

// Presses the main button once the window shows and closes it on the finished page.
void DriveTheWindow(HeadlessWindowSystem& system, HeadlessWindowHost& window, SetupDlg& setup) {
    std::thread([&system, &window, &setup] {
        system.PostToUiThread([&window] { window.Click(311, 374); });
        while (!(setup.State().eInstall == AfterInstall && setup.State().workPhase == PhaseDone)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        system.PostToUiThread([&window] { window.RequestClose(); });
    }).detach();
}

bool PrintPhases() {
    const char* marks[] = {"OnBtnInstall(OnInstall)",
                           "Download_InitDownload : start download dispatch",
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
        span("OnBtnInstall(OnInstall)", "Download_InitDownload : start download dispatch"),
        span("Download_InitDownload : start download dispatch", "all bytes in"),
        span("all bytes in", "Download_CheckFinish : Finish download."),
        span("Begin depack file.", "Install File Result"),
        span("Install File Result", "Finish(AfterInstall)") -
            span("Run Install Params", "Run main exe install : ExitCode"),
        poll, afterDownload, span("Begin install...", "Do Install File"),
        span("Run Install Params", "Run main exe install : ExitCode"),
        span("OnBtnInstall(OnInstall)", "Finish(AfterInstall)"));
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
    auto windows = std::make_unique<HeadlessWindowSystem>();
    HeadlessWindowSystem& system = *windows;
    InstallWindowSystem(std::move(windows));

    SetupDlg setup;
    setup.SetCloseDelay(std::chrono::milliseconds(0));
    setup.SetStatisticsMaker([](const StatisticsCreation&) { return nullptr; });
    InstallSources sources = EmbeddedInstallSources();
    sources.readManifest = [&manifestText](bool, std::string& text) {
        text = manifestText;
        return true;
    };
    setup.Installer().SetSources(sources);
    bool driven = false;
    system.SetShownHook([&](HeadlessWindowHost& window) {
        if (!driven) {
            driven = true;
            DriveTheWindow(system, window, setup);
        }
    });
    DialogBoxModal(setup, nullptr, kSetupDialogTemplate);
    TraceLines();
    return PrintPhases() ? 0 : 1;
}
