/*
 * Runs whole downloads through DownloaderCurl against a local farm of mirrors, some of which are
 * set to misbehave, and checks the written target byte for byte along with the item table, the
 * notifications and the captured log lines. The fixture writes a manifest for the served file and
 * loads it into a new downloader. That downloader gets a pinger reporting fixed ping times per
 * mirror and a callback that records every notification. Download then waits for the end
 * notification and for IsDownloading to turn false. Each test serves the file first, then adds
 * mirrors, starts the farm and only then downloads. Tests with several cases build their own farm,
 * log and notification log in each pass.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "download/HttpTransfer.h"
#include "download/ManifestWriter.h"
#include "platform/TextCodec.h"
#include "platform/files/FileAccess.h"
#include "tests/download/DownloadTestSupport.h"
#include "tests/support/MirrorFarm.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/Waiting.h"

namespace norvik {
namespace {

using testing::CutDigests;
using testing::kWrongDigest;
using testing::LogCapture;
using testing::MirrorFarm;
using testing::MirrorSettings;
using testing::NotificationLog;
using testing::ReadTextFile;
using testing::SetDigest;

// Block size of the manifest's digests; for example, the last block of a 2 MiB + 300000 file runs
// from 2097152 to 2397151.
constexpr std::uint32_t kMiB = 1048576;
// Upper bound for WaitForEnd in the tests that use the default wait.
constexpr int kEndWaitSeconds = 90;

// Counts the entries of /proc/self/task, one per thread of the process; names starting with '.'
// are skipped. Returns 0 when the directory cannot be opened.
int ThreadCount() {
    int threads = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(tasks)) {
            threads += entry->d_name[0] != '.' ? 1 : 0;
        }
        closedir(tasks);
    }
    return threads;
}

// The process's anonymous memory (RssAnon) in kB.
long AnonymousKilobytes() {
    // Returns -1 when no RssAnon line is found or the file cannot be read.
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        // rfind with position 0 is a starts-with test; substr(8) drops the eight characters of
        // "RssAnon:", and stol skips the blanks and stops before " kB".
        if (line.rfind("RssAnon:", 0) == 0) {
            return std::stol(line.substr(8));
        }
    }
    return -1;
}

// How often each mirror was asked for exactly the bytes first ... last, as repairs are.
std::map<std::string, int> RepairsOf(const DownloadItemTable& items, std::uint32_t first,
                                     std::uint32_t last) {
    // Only items matching both ends exactly are counted, so an overlapping range of another size
    // is not a repair of this one.
    std::map<std::string, int> asked;
    for (const auto& [id, item] : items) {
        if (item.start == first && item.end == last) {
            ++asked[item.url];
        }
    }
    return asked;
}

// Whole downloads from the mirror farm, driven as the setup drives them: the manifest text, the
// notification callback, polling until the download has ended.
class DownloadFarmTest : public ::testing::Test {
  protected:
    // The farm serves the same path that ServeFile writes, so every mirror answers with the
    // content kept in content_.
    DownloadFarmTest() : farm_(folder_ / "setup.exe") {}

    void ServeFile(std::size_t size) {
        // The bytes are kept in content_ so ExpectFinishedWithTheExactFile can compare the target
        // against them.
        content_ = testing::WritePseudoRandomFile(folder_ / "setup.exe", size);
    }
    // Starts a download of the served file from the URLs (mirror i answering pings in
    // pingTimes[i] ms) into target.
    void StartDownload(const std::vector<std::string>& urls, const std::vector<int>& pingTimes,
                       const std::string& target = "") {
        // An empty target means download.exe in the temporary folder.
        target_ = target.empty() ? folder_ / "download.exe" : target;
        // The manifest goes through a file and is read back as text, so the downloader parses the
        // same format it gets in real use.
        ASSERT_TRUE(WriteDownloadManifest(ToWide(folder_ / "setup.exe"), urls,
                                          ToWide(folder_ / "setup.cfg")));
        manifest_ = ReadTextFile(folder_ / "setup.cfg");
        downloader_ = std::make_unique<DownloaderCurl>();
        // Ping times are given per farm mirror index, not per position in urls, so the order by
        // ping can differ from the manifest's order.
        downloader_->SetPinger(testing::FarmPinger(farm_, pingTimes));
        downloader_->SetCallback(
            [this, record = notifications_.Callback()](int kind, int a, int b) {
                if (onNotification_) {
                    onNotification_(kind, a, b);
                }
                return record(kind, a, b);
            });
        // Loading the config starts the download; after this the tests only wait and inspect.
        ASSERT_EQ(downloader_->LoadConfigFromMemory(manifest_.c_str(), manifest_.size(), target_),
                  S_OK);
    }
    // StartDownload, then waits until the download has ended.
    void Download(const std::vector<std::string>& urls, const std::vector<int>& pingTimes,
                  const std::string& target = "") {
        // A failed ASSERT inside StartDownload returns only from that helper, so it is checked
        // here before waiting.
        ASSERT_NO_FATAL_FAILURE(StartDownload(urls, pingTimes, target));
        // The end notification can arrive while transfer threads are still winding down, so
        // IsDownloading is polled every 10 ms afterwards.
        ASSERT_TRUE(notifications_.WaitForEnd(kEndWaitSeconds));
        while (downloader_->IsDownloading()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    DownloadItemTable Items() {
        DownloadInfoSnapshot info;
        // A copy of the item table, taken through the same snapshot call the callback uses.
        downloader_->GetDownloadInfo(info);
        return info.items;
    }
    // Expects exactly one finished notification, no failed one, and a target identical to the
    // served bytes.
    void ExpectFinishedWithTheExactFile() {
        EXPECT_EQ(downloader_->GetState(), DownloadFinished);
        EXPECT_EQ(notifications_.Count(NotifyFinished), 1);
        EXPECT_EQ(notifications_.Count(NotifyFailed), 0);
        EXPECT_TRUE(ReadTextFile(target_) == content_) << "the downloaded file differs";
    }

    // Declared first, so the folder exists before farm_ is built from its path and is removed
    // after everything else.
    testing::TemporaryFolder folder_;
    MirrorFarm farm_;
    std::string content_;
    std::string manifest_;
    std::string target_;
    // Collects the downloader's log lines for Count and Messages.
    LogCapture log_;
    NotificationLog notifications_;
    // Called first with every notification, when set.
    std::function<void(int kind, int a, int b)> onNotification_;
    // Declared last, so it is destroyed first and its threads stop before the notification log and
    // onNotification_ that its callback reaches.
    std::unique_ptr<DownloaderCurl> downloader_;
};

// 1001 bytes over three mirrors make six ranges of 1001 / 6 = 166 bytes; the last takes the
// remainder, 830 ... 1000, 171 bytes.
TEST_F(DownloadFarmTest, ThreeMirrorsShareTheFileInSixRangesRoundRobin) {
    ServeFile(1001);
    for (int i = 0; i < 3; ++i) {
        farm_.Add(MirrorSettings::Good());
    }
    ASSERT_TRUE(farm_.Start()) << farm_.Error();
    const std::vector<std::string> urls = {farm_.HttpUrl(0), farm_.HttpsUrl(1), farm_.HttpUrl(2)};
    // The manifest lists mirror 2 first, but pings of 10, 20 and 30 ms rank mirrors 0, 1 and 2, so
    // item id goes to urls[id % 3].
    Download({urls[2], urls[0], urls[1]}, {10, 20, 30});

    ExpectFinishedWithTheExactFile();
    const std::pair<std::uint32_t, std::uint32_t> ranges[] = {{0, 165},   {166, 331}, {332, 497},
                                                              {498, 663}, {664, 829}, {830, 1000}};
    const DownloadItemTable items = Items();
    ASSERT_EQ(items.size(), 6u);
    for (int id = 0; id < 6; ++id) {
        const DownloadItem& item = items.at(id);
        EXPECT_EQ(item.start, ranges[id].first) << id;
        EXPECT_EQ(item.end, ranges[id].second) << id;
        // A finished item's current is one past its end.
        EXPECT_EQ(item.current, ranges[id].second + 1) << id;
        EXPECT_EQ(item.url, urls[id % 3]) << id;  // best mirror first, round-robin
        EXPECT_EQ(item.status, E_Status_Succeed) << id;
        EXPECT_EQ(item.transfer, nullptr) << id;
        const std::string scheme = id % 3 == 1 ? "https" : "http";
        // Each farm request line holds the scheme, method, path, range, status and body length;
        // for item 5: "http GET /download/setup.exe bytes=830-1000 206 171".
        EXPECT_TRUE(farm_.HasRequest(
            id % 3, scheme + " GET /download/setup.exe bytes=" + std::to_string(ranges[id].first) +
                        "-" + std::to_string(ranges[id].second) + " 206 " +
                        std::to_string(ranges[id].second - ranges[id].first + 1)))
            << id;
    }
    EXPECT_EQ(notifications_.Count(NotifyItemEnded), 6);
    EXPECT_EQ(notifications_.LastProgress(), std::make_pair(1001, 1001));
    EXPECT_EQ(notifications_.Events().back(), std::make_tuple(NotifyFinished, 1001, 1001));
    EXPECT_EQ(downloader_->GetErrorCode(), NoError);
    // One finish message overall, but one CheckFinish per ended item and a single dispatch start.
    EXPECT_EQ(log_.Count("Download_CheckFinish : Finish download.\n"), 1);
    EXPECT_EQ(log_.Count("Download_CheckFinish.\n"), 6);
    EXPECT_EQ(log_.Count("Download_Dispatch Begining.\n"), 1);
    // A transfer thread logs its end after the notification; destruction waits for it.
    downloader_.reset();
    EXPECT_EQ(log_.Count("Download_Internal Finish (5).\n"), 1);
}

TEST_F(DownloadFarmTest, CallbackMayAskTheDownloaderFromInsideANotification) {
    ServeFile(4 * kMiB + 17);
    farm_.Add(MirrorSettings::Good());
    farm_.Add(MirrorSettings::Fault().RateLimit(8000000));
    ASSERT_TRUE(farm_.Start()) << farm_.Error();
    std::atomic<int> inside{0};
    std::atomic<int> overlapping{0};
    std::atomic<int> asked{0};
    std::atomic<int> outOfOrder{0};
    std::atomic<int> lastDownloaded{0};
    std::atomic<int> stateAtFinish{-1};
    // Asks the downloader for its info and state from inside the callback, counting overlapping
    // calls and progress that goes backwards.
    onNotification_ = [&](int kind, int a, int b) {
        // fetch_add returns the previous count, so a nonzero value means another notification is
        // still inside this callback.
        if (inside.fetch_add(1) != 0) {
            ++overlapping;
        }
        DownloadInfoSnapshot info;
        downloader_->GetDownloadInfo(info);
        const DownloadState state = downloader_->GetState();
        if (kind == NotifyProgress) {
            ++asked;
            // Delivered in the order they happened, and the snapshot is at least as far on.
            if (a < lastDownloaded.exchange(a) || info.downloaded < static_cast<std::uint32_t>(a) ||
                info.total != static_cast<std::uint32_t>(b) || info.items.empty() ||
                (state != DownloadIdle && state != DownloadFinished)) {
                ++outOfOrder;
            }
        } else if (kind == NotifyFinished) {
            // The state seen from inside the finished notification must already be
            // DownloadFinished.
            stateAtFinish = state;
        }
        --inside;
    };
    Download({farm_.HttpUrl(0), farm_.HttpsUrl(1)}, {10, 20});

    ExpectFinishedWithTheExactFile();
    EXPECT_GT(asked.load(), 0);
    EXPECT_EQ(outOfOrder.load(), 0);
    EXPECT_EQ(overlapping.load(), 0);
    EXPECT_EQ(stateAtFinish.load(), DownloadFinished);
    EXPECT_EQ(std::get<0>(notifications_.Events().back()), NotifyFinished);
    downloader_.reset();  // its threads end before the counters above go
}

TEST_F(DownloadFarmTest, CorruptBlocksAreFetchedAgainFromTheOtherMirror) {
    // Mirror 0 serves ranges 0 (bytes 0 ... 2.2 MiB) and 2 (4.4 ... 6.6 MiB): block 0, the head
    // of block 2 and block 5 come from it, each with flipped bytes.
    ServeFile(8 * kMiB + 4 * kMiB / 5);
    farm_.Add(MirrorSettings::Fault()
                  .Corrupt(100, 16)
                  .Corrupt(2 * kMiB + 100, 16)
                  .Corrupt(5 * kMiB + 100, 16));
    farm_.Add(MirrorSettings::Good());
    ASSERT_TRUE(farm_.Start()) << farm_.Error();
    const std::string corrupting = farm_.HttpsUrl(0);
    const std::string good = farm_.HttpUrl(1);
    Download({corrupting, good}, {10, 20});

    ExpectFinishedWithTheExactFile();
    // The repair URL ends up as the mirror that served clean data.
    EXPECT_EQ(downloader_->GetRepairUrl(), good);
    const DownloadItemTable items = Items();
    // Blocks 0 and 5 lie inside one range of mirror 0, so one check repairs both from mirror 1.
    for (const std::uint32_t block : {0u, 5u}) {
        const auto repair = std::find_if(items.begin(), items.end(), [&](const auto& entry) {
            // Ids 0 to 3 are the four initial ranges, so only items added afterwards are looked
            // at.
            return entry.first >= 4 && entry.second.start == block * kMiB;
        });
        ASSERT_NE(repair, items.end()) << block;
        EXPECT_EQ(repair->second.url, good) << block;
        // The repair spans the whole block: for block 5, start(5242880) and end(6291455).
        EXPECT_EQ(log_.Count("Download_RepairData : GetBestURL Info, start(" +
                             std::to_string(block * kMiB) + "), end(" +
                             std::to_string((block + 1) * kMiB - 1) + "), ID(" +
                             std::to_string(repair->first) + ").\n"),
                  1);
    }
    // Block 2 lies across two ranges: its first repair may come from either mirror, a second
    // one then from the good mirror.
    EXPECT_TRUE(std::any_of(items.begin(), items.end(), [&](const auto& entry) {
        return entry.first >= 4 && entry.second.start == 2 * kMiB && entry.second.url == good;
    }));
}

TEST_F(DownloadFarmTest, StalledRangeMovesToAnotherMirrorAfterSixSecondsWithoutData) {
    // Mirror 1's ranges stall after 64 KiB, far from 90 % of the file; what is left of each is
    // below the size worth splitting, so only the stall check moves them.
    ServeFile(2 * kMiB);
    farm_.Add(MirrorSettings::Good());
    farm_.Add(MirrorSettings::Fault().StallAfter(65536).RateLimit(100000));
    ASSERT_TRUE(farm_.Start()) << farm_.Error();
    Download({farm_.HttpUrl(0), farm_.HttpUrl(1)}, {10, 20});

    ExpectFinishedWithTheExactFile();
    const DownloadItemTable items = Items();
    ASSERT_EQ(items.size(), 6u);
    for (const int stalled : {1, 3}) {
        const DownloadItem& old = items.at(stalled);
        // The stalled item is stopped by the dispatcher, not failed, and keeps the count of bytes
        // it did write.
        EXPECT_EQ(old.status, E_Status_StopByDispatch) << stalled;
        EXPECT_EQ(old.current, old.start + 65536) << stalled;
        const auto handOn = std::find_if(items.begin(), items.end(), [&](const auto& entry) {
            return entry.first >= 4 && entry.second.start == old.current;
        });
        ASSERT_NE(handOn, items.end()) << stalled;
        EXPECT_EQ(handOn->second.url, farm_.HttpUrl(0));
        // The hand-on runs to the old range's end: 1048575 for range 1 and 2097151 for range 3.
        EXPECT_EQ(handOn->second.end, stalled == 1 ? kMiB - 1 : 2 * kMiB - 1);
        EXPECT_EQ(old.end, old.current) << "the stalled item stops where the new one starts";
        // The new item starts at least 6000 ticks after the stalled one's last data, the six
        // seconds of the test's name.
        EXPECT_GE(handOn->second.startTick - old.lastDataTick, 6000u) << stalled;
    }
}

TEST_F(DownloadFarmTest, ConnectionClosedMidBodyHandsTheRestToTheOtherMirror) {
    // Mirror 0 is slow enough to be still busy at the first dispatch pass.
    ServeFile(kMiB + 4096);
    farm_.Add(MirrorSettings::Fault().RateLimit(200000));
    farm_.Add(MirrorSettings::Fault().CloseAfter(16384));
    ASSERT_TRUE(farm_.Start()) << farm_.Error();
    Download({farm_.HttpUrl(0), farm_.HttpsUrl(1)}, {10, 20});

    ExpectFinishedWithTheExactFile();
    const DownloadItemTable items = Items();
    for (const int cut : {1, 3}) {
        const DownloadItem& old = items.at(cut);
        // A transfer that ended with an error is marked as redispatched, and its written bytes
        // stay counted.
        EXPECT_EQ(old.status, E_Status_FailRedispatched) << cut;
        EXPECT_EQ(old.current, old.start + 16384) << cut;
        // libcurl reports CURLE_PARTIAL_FILE when a connection closes before the announced body
        // length.
        EXPECT_EQ(log_.Count("Download_Internal ERROR ID(" + std::to_string(cut) + "), Result(" +
                             std::to_string(CURLE_PARTIAL_FILE) + ").\n"),
                  1);
        // The hand-on covers exactly the unwritten rest of the cut range, from current to the old
        // end.
        const auto handOn = std::find_if(items.begin(), items.end(), [&](const auto& entry) {
            return entry.first >= 4 && entry.second.start == old.current &&
                   entry.second.end == old.end;
        });
        ASSERT_NE(handOn, items.end()) << cut;
        EXPECT_EQ(handOn->second.url, farm_.HttpUrl(0));
    }
}

TEST_F(DownloadFarmTest, ErrorPagesAndIgnoredRangesWriteNothingAndTheirRangesMoveOn) {
    struct Case {
        const char* name;
        MirrorSettings faulty;
        std::string status;
    };
    // The first case answers range requests with 503 and a body; the second ignores Range and
    // sends the whole file with 200.
    const Case cases[] = {
        {"503 with a page", MirrorSettings::Fault().Status(503).On("status", {"range"}), "503"},
        {"range ignored", MirrorSettings::Fault().IgnoreRange(), "200"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // A farm of its own shadows farm_, so each case starts with fresh mirrors, request logs
        // and a new file.
        MirrorFarm farm(folder_ / "setup.exe");
        ServeFile(3 * kMiB + 12345);
        farm.Add(MirrorSettings::Good());
        farm.Add(test.faulty);
        ASSERT_TRUE(farm.Start()) << farm.Error();
        LogCapture log;
        NotificationLog notifications;
        ASSERT_TRUE(WriteDownloadManifest(ToWide(folder_ / "setup.exe"),
                                          {farm.HttpsUrl(0), farm.HttpUrl(1)},
                                          ToWide(folder_ / "setup.cfg")));
        const std::string manifest = ReadTextFile(folder_ / "setup.cfg");
        // The target is named after the status so each case writes a separate file.
        const std::string target = folder_ / (std::string("download-") + test.status + ".exe");
        DownloaderCurl downloader;
        downloader.SetPinger(testing::FarmPinger(farm, {10, 20}));
        downloader.SetCallback(notifications.Callback());
        ASSERT_EQ(downloader.LoadConfigFromMemory(manifest.c_str(), manifest.size(), target), S_OK);
        ASSERT_TRUE(notifications.WaitForEnd(kEndWaitSeconds));

        EXPECT_EQ(downloader.GetState(), DownloadFinished);
        EXPECT_TRUE(ReadTextFile(target) == content_) << "the downloaded file differs";
        // Nothing of it was written, so no block needed a repair.
        EXPECT_EQ(downloader.GetRepairUrl(), "");
        DownloadInfoSnapshot info;
        downloader.GetDownloadInfo(info);
        for (const int refused : {1, 3}) {
            const DownloadItem& item = info.items.at(refused);
            // current equal to start shows that not a byte of the refused answer reached the
            // target.
            EXPECT_EQ(item.current, item.start) << refused;
            EXPECT_EQ(item.status, E_Status_FailRedispatched) << refused;
            EXPECT_EQ(log.Count("Download_Internal : ID(" + std::to_string(refused) +
                                ") answer refused, status(" + test.status + ").\n"),
                      1);
            // The refusal surfaces as CURLE_WRITE_ERROR, which libcurl returns when the write
            // callback takes fewer bytes than it was given.
            EXPECT_EQ(log.Count("Download_Internal ERROR ID(" + std::to_string(refused) +
                                "), Result(" + std::to_string(CURLE_WRITE_ERROR) + ").\n"),
                      1);
        }
        // Confirms mirror 1 really got a ranged GET and answered it with the case's status.
        EXPECT_TRUE(farm.HasRequest(1, [&](const std::string& line) {
            return line.rfind("http GET /download/setup.exe bytes=", 0) == 0 &&
                   line.find(" " + test.status + " ") != std::string::npos;
        }));
    }
}

TEST_F(DownloadFarmTest, AFileOfAFewBytesIsAskedForWholeWhereARangeWouldWrap) {
    // Three bytes in four ranges: three of them end before they start.
    ServeFile(3);
    farm_.Add(MirrorSettings::Good());
    farm_.Add(MirrorSettings::Good());
    ASSERT_TRUE(farm_.Start()) << farm_.Error();
    Download({farm_.HttpUrl(0), farm_.HttpUrl(1)}, {10, 20});

    ExpectFinishedWithTheExactFile();
    // Mirror 0's request has no Range header, logged as "-", and gets the whole 3 bytes with 200.
    EXPECT_TRUE(farm_.HasRequest(0, "http GET /download/setup.exe - 200 3"));
    EXPECT_TRUE(farm_.HasRequest(1, "http GET /download/setup.exe bytes=0-2 206 3"));
    for (int mirror : {0, 1}) {
        for (const std::string& request : farm_.Requests(mirror)) {
            // A range printed with a negative end would contain a double dash.
            EXPECT_EQ(request.find("--"), std::string::npos) << request;
        }
    }
}

TEST_F(DownloadFarmTest, FourMirrorsServingTheSameBadBlocksAndOneCleanEndByteExact) {
    // 7 blocks, the last of 1000 bytes; offset 777 lies inside every one of them, so mirrors 0 to
    // 3 serve each block bad.
    ServeFile(6 * kMiB + 1000);
    for (int i = 0; i < 4; ++i) {
        MirrorSettings corrupting = MirrorSettings::Fault();
        for (std::uint32_t block = 0; block < 7; ++block) {
            corrupting.Corrupt(block * kMiB + 777, 8);
        }
        farm_.Add(corrupting);
    }
    farm_.Add(MirrorSettings::Fault());
    ASSERT_TRUE(farm_.Start()) << farm_.Error();
    const auto started = std::chrono::steady_clock::now();
    // The clean mirror is the slowest to answer pings: the bad ones get every first choice.
    Download({farm_.HttpUrl(0), farm_.HttpsUrl(1), farm_.HttpUrl(2), farm_.HttpsUrl(3),
              farm_.HttpUrl(4)},
             {10, 20, 30, 40, 50});

    ExpectFinishedWithTheExactFile();
    // Bounds the time taken, so repairs that go round the bad mirrors for too long fail the test.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
    EXPECT_EQ(downloader_->GetRepairUrl(), farm_.HttpUrl(4));
    int blamed = 0;
    for (const std::string& line : log_.Messages()) {
        // Counts hash-check lines that name a mirror as the source of bad data; none may name the
        // clean mirror 4.
        blamed += line.rfind("Download_CheckHash : start(", 0) == 0 ? 1 : 0;
        EXPECT_EQ(line.find("served bad by (" + farm_.HttpUrl(4) + ")"), std::string::npos);
    }
    EXPECT_GT(blamed, 0);
}

TEST_F(DownloadFarmTest, BadBlocksNoMirrorCanRepairFailTheDownloadWithinSeconds) {
    struct Case {
        const char* name;
        bool mirrorsCorrupt;
        bool manifestWrong;  // the block's digest and the whole-file digest both wrong
    };
    // The bad block is the last, short one: its repairs are too small to be split, so each
    // comes from one mirror alone.
    for (const Case& test : {Case{"every mirror serves the last block bad", true, false},
                             Case{"the manifest's digests are wrong", false, true}}) {
        SCOPED_TRACE(test.name);
        MirrorFarm farm(folder_ / "setup.exe");
        ServeFile(2 * kMiB + 300000);
        for (int i = 0; i < 3; ++i) {
            MirrorSettings mirror = MirrorSettings::Fault();
            if (test.mirrorsCorrupt) {
                mirror.Corrupt(2 * kMiB + 5, 1);
            }
            farm.Add(mirror);
        }
        ASSERT_TRUE(farm.Start()) << farm.Error();
        ASSERT_TRUE(WriteDownloadManifest(ToWide(folder_ / "setup.exe"),
                                          {farm.HttpUrl(0), farm.HttpsUrl(1), farm.HttpUrl(2)},
                                          ToWide(folder_ / "setup.cfg")));
        std::string manifest = ReadTextFile(folder_ / "setup.cfg");
        if (test.manifestWrong) {
            // Entry 0 is the whole-file digest and entry 3 the digest of block 2, the last one.
            SetDigest(manifest, 0, kWrongDigest);
            SetDigest(manifest, 3, kWrongDigest);
        }
        LogCapture log;
        NotificationLog notifications;
        DownloaderCurl downloader;
        downloader.SetPinger(testing::FarmPinger(farm, {10, 20, 30}));
        downloader.SetCallback(notifications.Callback());
        const auto started = std::chrono::steady_clock::now();
        // A target of its own: the last case's partial file would be taken up.
        const std::string target = folder_ / (std::string(test.name) + ".exe");
        ASSERT_EQ(downloader.LoadConfigFromMemory(manifest.c_str(), manifest.size(), target), S_OK);
        // 30 s rather than kEndWaitSeconds: the failure must come within the time asserted just
        // below.
        ASSERT_TRUE(notifications.WaitForEnd(30));
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));

        EXPECT_EQ(downloader.GetState(), DownloadFailed);
        EXPECT_EQ(downloader.GetErrorCode(), RepairFailError);
        EXPECT_GE(log.Count("Download_RepairData : GetBestURL error, start(2097152), "
                            "end(2397151).\n"),
                  1);
        // Leaves time for any second failed notification to arrive before counting them.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        EXPECT_EQ(notifications.Count(NotifyFailed), 1);
        EXPECT_EQ(notifications.Count(NotifyFinished), 0);
        DownloadInfoSnapshot info;
        downloader.GetDownloadInfo(info);
        const std::map<std::string, int> repairs =
            RepairsOf(info.items, 2 * kMiB, 2 * kMiB + 300000 - 1);
        // The mirror whose range held it served it first; each other one is asked once.
        EXPECT_EQ(repairs.size(), 2u);
        for (const auto& [url, asked] : repairs) {
            EXPECT_EQ(asked, 1) << url;
        }
    }
}

TEST_F(DownloadFarmTest, BytesNoBlockDigestCoversAreJudgedByTheWholeFileDigest) {
    // Four blocks, the last of 100 bytes, so three block digests leave the last 100 bytes covered
    // only by the whole-file digest.
    ServeFile(3 * kMiB + 100);
    farm_.Add(MirrorSettings::Good());
    farm_.Add(MirrorSettings::Good());
    ASSERT_TRUE(farm_.Start()) << farm_.Error();
    struct Case {
        const char* name;
        int digests;  // entries kept: the whole-file digest and digests - 1 blocks
        bool wholeWrong;
        bool finished;
    };
    const Case cases[] = {
        {"no block digests, whole-file digest wrong", 1, true, false},
        {"three of four blocks listed, whole-file digest wrong", 4, true, false},
        {"three of four blocks listed, whole-file digest right", 4, false, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        LogCapture log;
        NotificationLog notifications;
        ASSERT_TRUE(WriteDownloadManifest(ToWide(folder_ / "setup.exe"),
                                          {farm_.HttpUrl(0), farm_.HttpsUrl(1)},
                                          ToWide(folder_ / "setup.cfg")));
        std::string manifest = ReadTextFile(folder_ / "setup.cfg");
        // Keeps only the first test.digests entries, the whole-file digest first.
        CutDigests(manifest, test.digests);
        if (test.wholeWrong) {
            SetDigest(manifest, 0, kWrongDigest);
        }
        DownloaderCurl downloader;
        downloader.SetPinger(testing::FarmPinger(farm_, {10, 20}));
        downloader.SetCallback(notifications.Callback());
        // A target of its own: the last case's partial file would be taken up.
        const std::string target = folder_ / (std::string(test.name) + ".exe");
        ASSERT_EQ(downloader.LoadConfigFromMemory(manifest.c_str(), manifest.size(), target), S_OK);
        ASSERT_TRUE(notifications.WaitForEnd(kEndWaitSeconds));
        while (downloader.IsDownloading()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // Waits a moment more so a late duplicate notification would be counted.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (test.finished) {
            EXPECT_EQ(downloader.GetState(), DownloadFinished);
            EXPECT_EQ(notifications.Count(NotifyFinished), 1);
            EXPECT_TRUE(ReadTextFile(target) == content_);
            continue;
        }
        EXPECT_EQ(downloader.GetState(), DownloadFailed);
        EXPECT_EQ(downloader.GetErrorCode(), CheckHashError);
        EXPECT_EQ(notifications.Count(NotifyFailed), 1);
        EXPECT_EQ(notifications.Count(NotifyFinished), 0);
        EXPECT_EQ(log.Count("Download_Dispatch : CheckHash download failed.\n"), 1);
        EXPECT_GE(log.Count("Download_CheckHash : the whole-file digest differs and no block "
                            "digest covers the rest.\n"),
                  1);
    }
}

TEST_F(DownloadFarmTest, MirrorNeverAnsweringTheLengthRequestIsLeftOutWithinTheTimeOut) {
    ServeFile(kMiB + 99);
    // Mirror 0 never answers, so its length request can only end by libcurl's timeout.
    farm_.Add(MirrorSettings::Fault().Silent());
    farm_.Add(MirrorSettings::Good());
    ASSERT_TRUE(farm_.Start()) << farm_.Error();
    const auto started = std::chrono::steady_clock::now();
    Download({farm_.HttpsUrl(0), farm_.HttpUrl(1)}, {10, 20});

    ExpectFinishedWithTheExactFile();
    // The silent mirror must be dropped within 20 s, so the length request's timeout stays below
    // that.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
    // Only the mirror that answered the length request is used for the download.
    const std::vector<UrlCfg> used = downloader_->GetUsedUrls();
    ASSERT_EQ(used.size(), 1u);
    EXPECT_EQ(used[0].url, farm_.HttpUrl(1));
    EXPECT_EQ(log_.Count("Download_GetDownloadFileLenth : result(-1), url_err(" +
                         std::to_string(CURLE_OPERATION_TIMEDOUT) + ").\n"),
              1);
    // Item 0 is checked with FileSizeConsistent(false) once, since the silent mirror gave no
    // length to compare.
    EXPECT_EQ(log_.Count("Download_CheckDownload: ID(0), FileSizeConsistent(false) "
                         "NetworkNotFull(false).\n"),
              1);
}

TEST_F(DownloadFarmTest, ASlowMirrorNeverHoldsTheEndOfTheDownload) {
    // Its two ranges would take 70 s at 8 KiB/s each; split down to the 512000-byte floor,
    // still 30 s.
    ServeFile(6 * kMiB);
    // The limit applies per connection, so every range on mirror 0 crawls at 8192 bytes per
    // second.
    farm_.Add(MirrorSettings::Fault().ConnectionRateLimit(8192));
    farm_.Add(MirrorSettings::Good());
    farm_.Add(MirrorSettings::Good());
    ASSERT_TRUE(farm_.Start()) << farm_.Error();
    const auto started = std::chrono::steady_clock::now();
    Download({farm_.HttpUrl(0), farm_.HttpsUrl(1), farm_.HttpUrl(2)}, {10, 20, 30});

    ExpectFinishedWithTheExactFile();
    // Only possible if the slow mirror's ranges are taken over by the fast mirrors near the end.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(8));
    int endPhase = 0;
    for (const std::string& line : log_.Messages()) {
        endPhase += line.rfind("Download_Dispatch : end phase, ", 0) == 0 ? 1 : 0;
    }
    // At least two end-phase dispatch passes are expected in the log.
    EXPECT_GE(endPhase, 2);
}

TEST_F(DownloadFarmTest, RedirectedRangesAreFollowed) {
    ServeFile(kMiB + 3);
    farm_.Add(MirrorSettings::Good());
    // Mirror 1 answers range requests with a redirect to mirror 0's https URL; the manifest lists
    // only mirror 1.
    farm_.Add(MirrorSettings::Fault().RedirectTo(farm_.HttpsUrl(0)).On("redirect", {"range"}));
    ASSERT_TRUE(farm_.Start()) << farm_.Error();
    Download({farm_.HttpUrl(1)}, {10, 10});

    ExpectFinishedWithTheExactFile();
    // (1048576 + 3) / 2 = 524289, the size of the first of the single mirror's two ranges.
    const std::uint32_t half = (kMiB + 3) / 2;
    EXPECT_TRUE(farm_.HasRequest(
        1, "http GET /download/setup.exe bytes=0-" + std::to_string(half - 1) + " 302 0"));
    EXPECT_TRUE(farm_.HasRequest(0, "https GET /download/setup.exe bytes=0-" +
                                        std::to_string(half - 1) + " 206 " + std::to_string(half)));
}

TEST_F(DownloadFarmTest, OnlyDeliveringMirrorDyingFailsTheDownloadOnce) {
    // Mirror 1 never sends a byte, so no item on it has a measured speed; there is no CDN.
    ServeFile(kMiB);
    // Mirror 0 closes each connection after 100000 bytes; mirror 1 accepts range requests but
    // never sends data.
    farm_.Add(MirrorSettings::Fault().CloseAfter(100000));
    farm_.Add(MirrorSettings::Fault().StallAfter(0).On("stall_after", {"range"}));
    ASSERT_TRUE(farm_.Start()) << farm_.Error();
    Download({farm_.HttpUrl(0), farm_.HttpUrl(1)}, {10, 20});

    EXPECT_EQ(downloader_->GetState(), DownloadFailed);
    EXPECT_EQ(downloader_->GetErrorCode(), DispatchFailError);
    EXPECT_EQ(downloader_->GetErrorString(), "DispatchFailError");
    // The fail URL and last curl code name mirror 0's closed connection, not the silent mirror.
    EXPECT_EQ(downloader_->GetFailUrl(), farm_.HttpUrl(0));
    EXPECT_EQ(downloader_->GetLastCurlCode(), CURLE_PARTIAL_FILE);
    // The dispatcher gives up on item 0 once and logs the host it used.
    EXPECT_EQ(log_.Count("Download_Dispatch : download error fail , ID(0).\n"), 1);
    EXPECT_EQ(log_.Count("Download_Dispatch link :(" + farm_.Host(0) + ").\n"), 1);
    EXPECT_EQ(log_.Count("Download_Dispatch : CheckHash download failed.\n"), 1);
    // Leaves time for any duplicate failed notification before counting.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(notifications_.Count(NotifyFailed), 1);
    EXPECT_EQ(notifications_.Count(NotifyFinished), 0);
    EXPECT_EQ(std::get<0>(notifications_.Events().back()), NotifyFailed);
}

TEST_F(DownloadFarmTest, BadBlockWithoutAnotherMirrorEndsAsRepairFailError) {
    // 1.5 MiB with one byte bad at offset 10 of block 0, and one mirror only, so block 0 has no
    // other source.
    ServeFile(kMiB + kMiB / 2);
    farm_.Add(MirrorSettings::Fault().Corrupt(10, 1));
    ASSERT_TRUE(farm_.Start()) << farm_.Error();
    Download({farm_.HttpUrl(0)}, {10});

    EXPECT_EQ(downloader_->GetState(), DownloadFailed);
    EXPECT_EQ(downloader_->GetErrorCode(), RepairFailError);
    EXPECT_EQ(downloader_->GetRepairUrl(), "");
    EXPECT_GE(log_.Count("Download_RepairData : GetBestURL error, start(0), end(1048575).\n"), 1);
    // The download ends through dispatch because no transfer is left to repair the block.
    EXPECT_EQ(log_.Count("Download_Dispatch : no transfer left to repair the bad blocks.\n"), 1);
    EXPECT_EQ(log_.Count("Download_Dispatch : CheckHash download failed.\n"), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(notifications_.Count(NotifyFailed), 1);
    EXPECT_EQ(notifications_.Count(NotifyFinished), 0);
}

TEST_F(DownloadFarmTest, StopMidDownloadEndsEveryTransferWithoutAReport) {
    ServeFile(2 * kMiB);
    // Both mirrors are limited to 100000 bytes per second, so the download is still running when
    // Stop is called.
    farm_.Add(MirrorSettings::Fault().RateLimit(100000));
    farm_.Add(MirrorSettings::Fault().RateLimit(100000));
    ASSERT_TRUE(farm_.Start()) << farm_.Error();
    // A sanitizer's runtime starts a helper thread with the first thread of the process.
    std::thread([] {}).join();
    // Counted before the download, so the count after destruction shows whether any transfer
    // thread outlived the downloader.
    const int threadsBefore = ThreadCount();
    ASSERT_NO_FATAL_FAILURE(StartDownload({farm_.HttpUrl(0), farm_.HttpsUrl(1)}, {10, 20}));
    // Four progress notifications show transfers are running; WaitUntil polls every 10 ms.
    ASSERT_TRUE(testing::WaitUntil([this] { return notifications_.Count(NotifyProgress) >= 4; },
                                   std::chrono::seconds(kEndWaitSeconds),
                                   std::chrono::milliseconds(10)))
        << "the download never got going";

    // After Stop the downloader is idle at once, not failed or finished.
    EXPECT_EQ(downloader_->Stop(), S_OK);
    EXPECT_FALSE(downloader_->IsDownloading());
    EXPECT_EQ(downloader_->GetState(), DownloadIdle);
    const auto stopped = std::chrono::steady_clock::now();
    // Destruction must join the remaining threads within 10 s.
    downloader_.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, std::chrono::seconds(10));
    EXPECT_EQ(ThreadCount(), threadsBefore);
    EXPECT_EQ(notifications_.Count(NotifyFailed), 0);
    EXPECT_EQ(notifications_.Count(NotifyFinished), 0);
    EXPECT_TRUE(testing::PathExists(folder_ / "download.exe"));  // the partial file stays
}

TEST_F(DownloadFarmTest, TargetThatCannotBeWrittenFailsTheDownload) {
    ServeFile(1001);
    farm_.Add(MirrorSettings::Good());
    ASSERT_TRUE(farm_.Start()) << farm_.Error();

    // A folder that does not exist: nothing is fetched.
    Download({farm_.HttpUrl(0)}, {10}, folder_ / "missing/download.exe");
    EXPECT_EQ(downloader_->GetState(), DownloadFailed);
    EXPECT_EQ(downloader_->GetErrorCode(), DownloadExeError);
    // The only event is one failed notification carrying 0 and 0.
    EXPECT_EQ(notifications_.Events(),
              (std::vector<std::tuple<int, int, int>>{{NotifyFailed, 0, 0}}));
    // errno 2 is ENOENT; its text follows the number.
    EXPECT_EQ(log_.Count("Download_BeginDownload : cannot write the target file, error(2) "
                         "No such file or directory.\n"),
              1);
}

TEST_F(DownloadFarmTest, TargetThatRunsOutOfSpaceFailsTheDownload) {
    ServeFile(1001);
    farm_.Add(MirrorSettings::Good());
    ASSERT_TRUE(farm_.Start()) << farm_.Error();

    // No file may grow past 1000 bytes (as on a full disk): the target's space cannot be
    // reserved, so the download fails before any transfer.
    rlimit original{};
    getrlimit(RLIMIT_FSIZE, &original);
    rlimit limited = original;
    // 1000 bytes is one short of the 1001-byte file, so reserving the target's full size runs past
    // the limit.
    limited.rlim_cur = 1000;
    // With SIGXFSZ ignored, a write past the limit fails with EFBIG (errno 27) instead of ending
    // the process.
    const sighandler_t oldHandler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    Download({farm_.HttpUrl(0)}, {10});
    // The limit and the handler are restored before any EXPECT, so later file writes in this test
    // are not limited.
    setrlimit(RLIMIT_FSIZE, &original);
    signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(downloader_->GetState(), DownloadFailed);
    EXPECT_EQ(downloader_->GetErrorCode(), DownloadExeError);
    EXPECT_EQ(notifications_.Count(NotifyFailed), 1);
    EXPECT_EQ(notifications_.Count(NotifyFinished), 0);
    EXPECT_EQ(log_.Count("Download_BeginDownload : cannot write the target file, error(27) File "
                         "too large.\n"),
              1);
    // No GET for the file may reach the mirror, because the failure comes before any transfer.
    for (const std::string& request : farm_.Requests(0)) {
        EXPECT_EQ(request.find(" GET /download/"), std::string::npos) << request;
    }
}

// The image is the target file mapped: the process's anonymous memory does not grow with the
// file.
TEST_F(DownloadFarmTest, AnonymousMemoryStaysFarBelowTheFileSize) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // Under ASan or TSan the shadow memory would break the bound, so the test is skipped.
    GTEST_SKIP() << "a sanitizer keeps anonymous shadow memory for every byte the program "
                    "touches, the mapped file's included";
#endif
    ServeFile(64 * kMiB);
    farm_.Add(MirrorSettings::Good());
    farm_.Add(MirrorSettings::Good());
    ASSERT_TRUE(farm_.Start()) << farm_.Error();
    const long before = AnonymousKilobytes();
    std::atomic<long> peak{before};
    std::atomic<bool> sampling{true};
    // Samples RssAnon every 5 ms and keeps the highest value seen until sampling is cleared.
    std::thread sampler([&] {
        while (sampling) {
            peak = std::max(peak.load(), AnonymousKilobytes());
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    Download({farm_.HttpUrl(0), farm_.HttpsUrl(1)}, {10, 20});
    // Sampling stops and the thread is joined before the results are read, since it captures
    // locals by reference.
    sampling = false;
    sampler.join();

    // The growth must stay under 24 MiB (24 * 1024 kB) while 64 MiB are downloaded.
    EXPECT_LT(peak - before, 24 * 1024) << "kB of anonymous memory for a 64 MiB file";
    ExpectFinishedWithTheExactFile();
}

}  // namespace
}  // namespace norvik
