// Drives the downloader as the setup does (CreateDownloader, SetCallback, LoadConfigFromMemory,
// poll until it has ended) and reports how long it took; bench/download.sh runs it beside aria2c.
//   norvik_download_bench manifest SETUP_FILE MANIFEST_PATH URL...
//       writes the download manifest of SETUP_FILE listing the URLs
//   norvik_download_bench download MANIFEST_PATH TARGET_PATH [KILL_AFTER_BYTES]
//       prints "seconds=<wall> check_ms=<mirror check> state=<state> peak_mb=<VmHWM>
//       anon_peak_mb=<highest RssAnon seen>"; the anonymous memory is sampled every 5 ms, since
//       the kernel keeps no peak of it (VmHWM counts the target's mapped pages too). With
//       KILL_AFTER_BYTES, the process kills itself (SIGKILL) as soon as the download's progress
//       reaches that many bytes, as a setup that is killed mid-download.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "download/IDownloader.h"
#include "download/ManifestWriter.h"
#include "platform/TextCodec.h"
#include "system/InstallLog.h"

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<bool> ended{false};
std::atomic<long long> checkEndNs{0};
long long killAfterBytes = -1;

int OnNotification(int kind, int downloaded, int) {
    if (kind == norvik::NotifyFailed || kind == norvik::NotifyFinished) {
        ended = true;
    }
    if (kind == norvik::NotifyProgress && killAfterBytes >= 0 && downloaded >= killAfterBytes) {
        raise(SIGKILL);
    }
    return 1;
}

// The mirror check ends where the target file is opened.
int OnLogMessage(const char* message) {
    if (std::strncmp(message, "Download_BeginDownload : OpenFile", 33) == 0) {
        checkEndNs = Clock::now().time_since_epoch().count();
    }
    return 0;
}

// A field of /proc/self/status in MB ("VmHWM:", "RssAnon:"); -1 when it is missing.
double StatusMegabytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) {
            return std::stod(line.substr(field.size())) / 1024.0;
        }
    }
    return -1;
}

// The highest anonymous memory seen while it runs.
class AnonymousPeak {
  public:
    AnonymousPeak()
        : sampler_([this] {
              while (!stop_) {
                  peak_ = std::max(peak_.load(), StatusMegabytes("RssAnon:"));
                  std::this_thread::sleep_for(std::chrono::milliseconds(5));
              }
          }) {}
    ~AnonymousPeak() {
        stop_ = true;
        sampler_.join();
    }
    double Megabytes() const { return peak_; }

  private:
    std::atomic<bool> stop_{false};
    std::atomic<double> peak_{0};
    std::thread sampler_;
};

int WriteManifest(int argc, char** argv) {
    std::vector<std::string> urls(argv + 4, argv + argc);
    if (!norvik::WriteDownloadManifest(norvik::ToWide(argv[2]), urls, norvik::ToWide(argv[3]))) {
        std::fprintf(stderr, "cannot write the manifest of %s\n", argv[2]);
        return 1;
    }
    return 0;
}

int Download(const std::string& manifestPath, const std::string& target) {
    std::ifstream input(manifestPath, std::ios::binary);
    const std::string manifest((std::istreambuf_iterator<char>(input)),
                               std::istreambuf_iterator<char>());
    norvik::GetLog().SetLogCallback(&OnLogMessage);

    AnonymousPeak anonymous;
    const Clock::time_point start = Clock::now();
    std::unique_ptr<norvik::IDownloader> downloader;
    if (!norvik::CreateDownloader(downloader)) {
        return 1;
    }
    downloader->SetCallback(&OnNotification);
    downloader->LoadConfigFromMemory(manifest.c_str(), manifest.size(), target);
    while (downloader->IsDownloading() || !ended) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const double checkMs = std::chrono::duration<double, std::milli>(
                               Clock::time_point(Clock::duration(checkEndNs.load())) - start)
                               .count();
    const int state = downloader->GetState();
    downloader->Stop();
    downloader.reset();
    std::printf("seconds=%.3f check_ms=%.0f state=%d peak_mb=%.1f anon_peak_mb=%.1f\n", seconds,
                checkMs, state, StatusMegabytes("VmHWM:"), anonymous.Megabytes());
    return state == norvik::DownloadFinished ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 5 && std::strcmp(argv[1], "manifest") == 0) {
        return WriteManifest(argc, argv);
    }
    if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "download") == 0) {
        if (argc == 5) {
            killAfterBytes = std::stoll(argv[4]);
        }
        return Download(argv[2], argv[3]);
    }
    std::fprintf(stderr,
                 "usage: %s manifest SETUP_FILE MANIFEST_PATH URL...\n"
                 "       %s download MANIFEST_PATH TARGET_PATH [KILL_AFTER_BYTES]\n",
                 argv[0], argv[0]);
    return 2;
}
