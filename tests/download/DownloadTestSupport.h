#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "download/DownloadCfg.h"
#include "download/DownloaderCurl.h"
#include "download/Md5.h"
#include "download/MirrorUrl.h"
#include "platform/MonotonicTick.h"
#include "system/InstallLog.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MirrorFarm.h"
#include "tests/support/TemporaryFolder.h"

namespace norvik::testing {

// A CDN URL on loopback whatever the build's markers are: the marker sits in the path.
inline std::string LoopbackCdnUrl(const std::string& hostAndPort) {
    return "http://" + hostAndPort + "/download/" + CdnMarkers().front() + "/setup.exe";
}

// The MD5 digest of the bytes in upper-case hex, as manifests list it.
inline std::string UpperMd5(const std::string& bytes) {
    return Md5UpperHex(Md5OfBuffer(bytes.data(), bytes.size()));
}

// UpperMd5 of every 1 MiB block of the file in order, the last one possibly shorter.
inline std::vector<std::string> BlockDigests(const std::string& file) {
    std::vector<std::string> digests;
    for (std::size_t offset = 0; offset < file.size(); offset += kManifestBlockSize) {
        digests.push_back(UpperMd5(file.substr(offset, kManifestBlockSize)));
    }
    return digests;
}

inline constexpr char kWrongDigest[] = "00000000000000000000000000000000";

// The manifest's digest entry `index` (0: the whole file, k + 1: block k) replaced by `digest`.
inline void SetDigest(std::string& manifest, int index, const std::string& digest) {
    const std::string key = "<item_" + std::to_string(index) + " value=\"";
    const std::size_t hash = manifest.find("<hash");
    const std::size_t at = manifest.find(key, hash) + key.size();
    manifest.replace(at, 32, digest);
}
// The manifest's digest list cut to its first `size` entries.
inline void CutDigests(std::string& manifest, int size) {
    const std::size_t hash = manifest.find("<hash");
    const std::size_t count = manifest.find("size=\"", hash) + 6;
    manifest.replace(count, manifest.find('"', count) - count, std::to_string(size));
}

// Records a downloader's notifications: every one but progress, which is only counted.
class NotificationLog {
  public:
    DownloadCallback Callback() {
        return [this](int kind, int a, int b) {
            Record(kind, a, b);
            return 1;
        };
    }
    // Waits up to `seconds` for NotifyFailed or NotifyFinished; false when neither came.
    bool WaitForEnd(int seconds) {
        std::unique_lock<std::mutex> lock(mutex_);
        return ended_.wait_for(lock, std::chrono::seconds(seconds), [this] {
            return CountLocked(NotifyFailed) + CountLocked(NotifyFinished) > 0;
        });
    }
    std::vector<std::tuple<int, int, int>> Events() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }
    int Count(int kind) const {
        std::lock_guard<std::mutex> lock(mutex_);
        return kind == NotifyProgress ? progressCount_ : CountLocked(kind);
    }
    // (downloaded, total) of the last progress notification.
    std::pair<int, int> LastProgress() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return lastProgress_;
    }

  private:
    void Record(int kind, int a, int b) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (kind == NotifyProgress) {
            ++progressCount_;
            lastProgress_ = {a, b};
        } else {
            events_.emplace_back(kind, a, b);
        }
        ended_.notify_all();
    }
    int CountLocked(int kind) const {
        return static_cast<int>(std::count_if(events_.begin(), events_.end(),
                                              [kind](auto& e) { return std::get<0>(e) == kind; }));
    }

    mutable std::mutex mutex_;
    std::condition_variable ended_;
    std::vector<std::tuple<int, int, int>> events_;
    int progressCount_ = 0;
    std::pair<int, int> lastProgress_;
};

// Round-trip times by address (as dotted text); addresses not listed ignore pings. Remembers
// every address it was asked to ping. With waits, an answer comes after its round-trip time, as
// from a far host.
class FakePinger : public IPinger {
  public:
    explicit FakePinger(std::map<std::string, std::int32_t> times, bool waits = false)
        : times_(std::move(times)), waits_(waits) {}

    bool Ping(std::uint32_t address, std::int32_t& roundTripMs) override {
        char text[16];
        const auto* bytes = reinterpret_cast<const unsigned char*>(&address);
        std::snprintf(text, sizeof(text), "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            pinged_.emplace_back(text);
        }
        const auto found = times_.find(text);
        if (found == times_.end()) {
            return false;
        }
        if (waits_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(found->second));
        }
        roundTripMs = found->second;
        return true;
    }
    std::vector<std::string> Pinged() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return pinged_;
    }

  private:
    const std::map<std::string, std::int32_t> times_;
    const bool waits_;
    mutable std::mutex mutex_;
    std::vector<std::string> pinged_;
};

// A FakePinger for which mirror i of the farm answers in times[i] ms; -1: no answer. With waits,
// each answer takes its time.
inline std::shared_ptr<FakePinger> FarmPinger(const MirrorFarm& farm, const std::vector<int>& times,
                                              bool waits = false) {
    std::map<std::string, std::int32_t> byHost;
    for (std::size_t i = 0; i < times.size(); ++i) {
        if (times[i] >= 0) {
            byHost[farm.Host(static_cast<int>(i))] = times[i];
        }
    }
    return std::make_shared<FakePinger>(byHost, waits);
}

// A downloader whose BeginDownload records the manifest instead of downloading, and whose
// notifications are recorded.
class RecordingDownloader : public DownloaderCurl {
  public:
    RecordingDownloader() {
        SetCallback([this](int kind, int a, int b) {
            std::lock_guard<std::mutex> lock(mutex_);
            notifications_.emplace_back(kind, a, b);
            return 1;
        });
    }
    ~RecordingDownloader() override { JoinManifestWorker(); }

    HRESULT BeginDownload(const DownloadCfg& manifest) override {
        std::lock_guard<std::mutex> lock(mutex_);
        began_.push_back(manifest);
        return beginResult;
    }

    // Waits until the manifest worker has ended.
    void WaitForWorker() { JoinManifestWorker(); }
    std::vector<std::tuple<int, int, int>> Notifications() {
        std::lock_guard<std::mutex> lock(mutex_);
        return notifications_;
    }
    std::vector<DownloadCfg> Began() {
        std::lock_guard<std::mutex> lock(mutex_);
        return began_;
    }

    std::atomic<HRESULT> beginResult{S_OK};

  private:
    std::mutex mutex_;
    std::vector<std::tuple<int, int, int>> notifications_;
    std::vector<DownloadCfg> began_;
};

}  // namespace norvik::testing
