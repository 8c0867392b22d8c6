#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "download/ManifestWriter.h"
#include "platform/TextCodec.h"
#include "platform/files/FileAccess.h"
#include "tests/download/DownloadTestSupport.h"
#include "tests/support/MirrorFarm.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestDesktopUser.h"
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

constexpr std::size_t kTargetMiB = 1048576;
constexpr int kTargetEndWaitSeconds = 90;

// The bytes first ... last of a "bytes=first-last" range in a mirror's request line.
std::optional<std::pair<std::uint64_t, std::uint64_t>> RangeOf(const std::string& request) {
    const std::size_t at = request.find(" bytes=");
    if (at == std::string::npos) {
        return std::nullopt;
    }
    const std::size_t dash = request.find('-', at);
    return std::make_pair(std::stoull(request.substr(at + 7, dash - at - 7)),
                          std::stoull(request.substr(dash + 1)));
}

// The body bytes of the file that mirror's GET requests from the request'th one on carried.
std::uint64_t ServedBytes(const MirrorFarm& farm, int mirror, std::size_t from = 0) {
    const std::vector<std::string> requests = farm.Requests(mirror);
    std::uint64_t served = 0;
    for (std::size_t i = from; i < requests.size(); ++i) {
        if (requests[i].find(" GET /download/") != std::string::npos) {
            served += std::stoull(requests[i].substr(requests[i].rfind(' ') + 1));
        }
    }
    return served;
}

// The blocks of partial whose bytes are those of content.
int MatchingBlocks(const std::string& partial, const std::string& content) {
    int matching = 0;
    for (std::size_t offset = 0; offset < content.size(); offset += kTargetMiB) {
        matching += partial.compare(offset, kTargetMiB, content, offset, kTargetMiB) == 0 ? 1 : 0;
    }
    return matching;
}

// Where a download's target lies and what is already there: the file the setup writes into.
class TargetFarmTest : public ::testing::Test {
  protected:
    TargetFarmTest() : farm_(folder_ / "setup.exe") {}

    // Serves a file of size bytes from two mirrors.
    void StartFarm(std::size_t size, const MirrorSettings& mirror = MirrorSettings::Good()) {
        content_ = testing::WritePseudoRandomFile(folder_ / "setup.exe", size);
        farm_.Add(mirror);
        farm_.Add(mirror);
        ASSERT_TRUE(farm_.Start()) << farm_.Error();
        ASSERT_TRUE(WriteDownloadManifest(ToWide(folder_ / "setup.exe"),
                                          {farm_.HttpUrl(0), farm_.HttpsUrl(1)},
                                          ToWide(folder_ / "setup.cfg")));
        manifest_ = ReadTextFile(folder_ / "setup.cfg");
    }
    // Makes a downloader as the setup does and hands it the manifest and target.
    HRESULT Begin(const std::string& target) {
        notifications_ = std::make_unique<NotificationLog>();
        downloader_ = std::make_unique<DownloaderCurl>();
        downloader_->SetPinger(testing::FarmPinger(farm_, {10, 20}));
        downloader_->SetCallback(notifications_->Callback());
        return downloader_->LoadConfigFromMemory(manifest_.c_str(), manifest_.size(), target);
    }
    // Starts a download into target as the setup does.
    void Start(const std::string& target) { ASSERT_EQ(Begin(target), S_OK); }
    // Starts a download into target and waits until it has ended; false when it could not
    // start at all.
    bool TryDownload(const std::string& target) {
        const bool started =
            Begin(target) == S_OK && notifications_->WaitForEnd(kTargetEndWaitSeconds);
        state_ = downloader_->GetState();
        downloader_.reset();
        return started;
    }
    // Downloads into target and waits until the download has ended.
    void Download(const std::string& target) {
        ASSERT_NO_FATAL_FAILURE(Start(target));
        ASSERT_TRUE(notifications_->WaitForEnd(kTargetEndWaitSeconds));
        state_ = downloader_->GetState();
        downloader_.reset();
    }
    std::uint64_t ServedByTheMirrors() const {
        return ServedBytes(farm_, 0) + ServedBytes(farm_, 1);
    }

    testing::TemporaryFolder folder_;
    MirrorFarm farm_;
    std::string content_;
    std::string manifest_;
    DownloadState state_ = DownloadIdle;
    std::unique_ptr<NotificationLog> notifications_;
    std::unique_ptr<DownloaderCurl> downloader_;
};

// What a download cut short leaves: the file at its full size, some blocks whole, the rest holes.
TEST_F(TargetFarmTest, KeepsThePartialFilesMatchingBlocksAndFetchesOnlyTheRest) {
    ASSERT_NO_FATAL_FAILURE(StartFarm(6 * kTargetMiB + 1000));
    const std::string target = folder_ / "download.exe";
    std::string partial = content_;
    std::fill(partial.begin() + 2 * kTargetMiB + 4000, partial.begin() + 3 * kTargetMiB, '\0');
    std::fill(partial.begin() + 4 * kTargetMiB + 77, partial.end(), '\0');
    testing::WriteTextFile(target, partial);
    const std::pair<std::uint64_t, std::uint64_t> missing[] = {
        {2 * kTargetMiB, 3 * kTargetMiB - 1}, {4 * kTargetMiB, 6 * kTargetMiB + 999}};
    LogCapture log;

    ASSERT_NO_FATAL_FAILURE(Download(target));
    EXPECT_EQ(state_, DownloadFinished);
    EXPECT_TRUE(ReadTextFile(target) == content_) << "the downloaded file differs";
    EXPECT_EQ(log.Count("Download_Resume : 3 block(s) kept from the partial file, 4 to fetch.\n"),
              1);
    // The dispatcher's splits make ranges that overlap by a byte or two.
    const std::uint64_t missingBytes = 3 * kTargetMiB + 1000;
    EXPECT_GE(ServedByTheMirrors(), missingBytes);
    EXPECT_LE(ServedByTheMirrors(), missingBytes + 16);
    for (int mirror : {0, 1}) {
        for (const std::string& request : farm_.Requests(mirror)) {
            if (const auto range = RangeOf(request)) {
                EXPECT_TRUE(std::any_of(std::begin(missing), std::end(missing),
                                        [&](const auto& span) {
                                            return range->first >= span.first &&
                                                   range->second <= span.second;
                                        }))
                    << request;
            }
        }
    }
    // Progress counts the kept bytes from the start.
    EXPECT_EQ(notifications_->LastProgress(),
              std::make_pair(static_cast<int>(content_.size()), static_cast<int>(content_.size())));
}

// Only bytes a block digest vouches for are kept: a damaged block is fetched again, bytes past the
// setup file's end are dropped, and blocks no digest covers are fetched and judged by the
// whole-file digest as in any download.
TEST_F(TargetFarmTest, PartialFileBlocksAreKeptOnlyByTheirDigests) {
    ASSERT_NO_FATAL_FAILURE(StartFarm(6 * kTargetMiB + 1000));
    const std::string fullManifest = manifest_;
    const auto damageBlock1 = [](std::string& partial) { partial[kTargetMiB + 123] ^= 0x5a; };
    struct Case {
        const char* name;
        std::function<void(std::string& partial)> damage;
        int digests;  // manifest entries kept (the whole-file digest and digests - 1 blocks), 0:
                      // all
        bool wholeWrong;
        int kept;
        std::uint64_t missingBytes;
        bool finished;
    };
    const Case cases[] = {
        {"one byte of block 4 damaged", [](std::string& partial) { partial[4 * kTargetMiB] ^= 1; },
         0, false, 6, kTargetMiB, true},
        {"junk after the end, every block right",
         [](std::string& partial) { partial.append(3 * kTargetMiB, 'j'); }, 0, false, 7, 0, true},
        {"block 1 damaged, blocks 4 to 6 listed by no digest", damageBlock1, 5, false, 3,
         3 * kTargetMiB + 1000, true},
        {"the same with the whole-file digest wrong", damageBlock1, 5, true, 3,
         3 * kTargetMiB + 1000, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        manifest_ = fullManifest;
        if (test.digests > 0) {
            CutDigests(manifest_, test.digests);
        }
        if (test.wholeWrong) {
            SetDigest(manifest_, 0, kWrongDigest);
        }
        const std::string target = folder_ / (std::string(test.name) + ".exe");
        std::string partial = content_;
        test.damage(partial);
        testing::WriteTextFile(target, partial);
        const std::uint64_t servedBefore = ServedByTheMirrors();
        LogCapture log;

        ASSERT_NO_FATAL_FAILURE(Download(target));
        EXPECT_EQ(log.Count("Download_Resume : " + std::to_string(test.kept) +
                            " block(s) kept from the partial file, " +
                            std::to_string(7 - test.kept) + " to fetch.\n"),
                  1);
        const std::uint64_t served = ServedByTheMirrors() - servedBefore;
        EXPECT_GE(served, test.missingBytes);
        EXPECT_LE(served, test.missingBytes + 16);
        if (test.finished) {
            EXPECT_EQ(state_, DownloadFinished);
            EXPECT_TRUE(ReadTextFile(target) == content_) << "the downloaded file differs";
            continue;
        }
        EXPECT_EQ(state_, DownloadFailed);
        EXPECT_GE(log.Count("Download_CheckHash : the whole-file digest differs and no block "
                            "digest covers the rest.\n"),
                  1);
    }
}

// The person closes the setup mid-download (Stop): the next run takes up what the first left.
TEST_F(TargetFarmTest, ADownloadStoppedHalfwayIsTakenUpByTheNextRun) {
    // Four ranges of 3 MiB: each has a whole block once it is half done.
    ASSERT_NO_FATAL_FAILURE(StartFarm(12 * kTargetMiB, MirrorSettings::Fault().RateLimit(2000000)));
    const std::string target = folder_ / "download.exe";
    ASSERT_NO_FATAL_FAILURE(Start(target));
    ASSERT_TRUE(testing::WaitUntil(
        [this] { return notifications_->LastProgress().first >= static_cast<int>(6 * kTargetMiB); },
        std::chrono::seconds(kTargetEndWaitSeconds), std::chrono::milliseconds(10)));
    downloader_->Stop();
    downloader_.reset();
    // Every cut answer is logged once its connection is gone.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const int kept = MatchingBlocks(ReadTextFile(target), content_);
    ASSERT_GE(kept, 2);
    const std::size_t before[] = {farm_.Requests(0).size(), farm_.Requests(1).size()};
    LogCapture log;

    ASSERT_NO_FATAL_FAILURE(Download(target));
    EXPECT_EQ(state_, DownloadFinished);
    EXPECT_TRUE(ReadTextFile(target) == content_) << "the downloaded file differs";
    EXPECT_EQ(log.Count("Download_Resume : " + std::to_string(kept) +
                        " block(s) kept from the partial file, " + std::to_string(12 - kept) +
                        " to fetch.\n"),
              1);
    EXPECT_LE(ServedBytes(farm_, 0, before[0]) + ServedBytes(farm_, 1, before[1]),
              (12 - kept) * kTargetMiB + 16);
}

// Root (a root login; the window side of a split is the desktop user, whose own file counts)
// downloading into a folder the desktop user controls: whatever has the target's name is never
// taken as a partial file and never read through; a link or a pipe stays as it was, and a file
// that does get written holds exactly the downloaded bytes.
TEST_F(TargetFarmTest, OnlyThePartialFileOfTheSetupsOwnCounts) {
    ASSERT_NO_FATAL_FAILURE(StartFarm(3 * kTargetMiB + 5));
    struct Case {
        const char* name;
        std::function<bool(const std::string& target, const std::string& elsewhere)> plant;
        mode_t kind;  // what stays at the name when the download does not write it
    };
    const Case cases[] = {
        {"a link to a copy of the file",
         [](const std::string& target, const std::string& elsewhere) {
             return symlink(elsewhere.c_str(), target.c_str()) == 0;
         },
         S_IFLNK},
        {"the user's own copy",
         [](const std::string& target, const std::string& elsewhere) {
             testing::WriteTextFile(target, ReadTextFile(elsewhere));
             return true;
         },
         S_IFREG},
        {"a pipe",
         [](const std::string& target, const std::string&) {
             return mkfifo(target.c_str(), 0644) == 0;
         },
         S_IFIFO},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        testing::TemporaryFolder root;
        testing::TestDesktopUser user(root.Path());
        ASSERT_TRUE(user.Ready());
        const std::string downloads = user.Home() + "/Downloads/Norvik Zentaro Downloader";
        const std::string target = downloads + "/setup.exe";
        const std::string elsewhere = user.Home() + "/copy.exe";
        std::string copy = content_;
        copy[3 * kTargetMiB + 1] = 'x';  // all but the last block right
        ASSERT_TRUE(user.AsUser([&] {
            testing::MakeFolders(downloads);
            testing::WriteTextFile(elsewhere, copy);
            return test.plant(target, elsewhere);
        }));
        const std::uint64_t servedBefore = ServedByTheMirrors();
        LogCapture log;

        TryDownload(target);
        EXPECT_TRUE(ReadTextFile(elsewhere) == copy) << "the planted file changed";
        for (const std::string& line : log.Messages()) {
            EXPECT_NE(line.rfind("Download_Resume", 0), 0u) << line;
        }
        struct stat info {};
        ASSERT_EQ(lstat(target.c_str(), &info), 0);
        if (state_ == DownloadFinished) {
            EXPECT_TRUE(S_ISREG(info.st_mode));
            EXPECT_TRUE(ReadTextFile(target) == content_) << "the downloaded file differs";
            EXPECT_EQ(ServedByTheMirrors() - servedBefore, content_.size());
        } else {
            EXPECT_EQ(info.st_mode & S_IFMT, test.kind);
        }
    }
}

// Root (a root login; the window side of a split is the user) downloading into a folder the
// desktop user controls, where the user planted a link at the target's name: root follows no
// link, so the linked file is untouched and the link stays a link.
TEST_F(TargetFarmTest, ALinkAtTheTargetsNameLeadsRootNowhere) {
    ASSERT_NO_FATAL_FAILURE(StartFarm(3 * kTargetMiB + 5));
    testing::TemporaryFolder root;
    testing::TestDesktopUser user(root.Path());
    ASSERT_TRUE(user.Ready());
    const std::string downloads = user.Home() + "/Downloads/Norvik Zentaro Downloader";
    const std::string target = downloads + "/setup.exe";
    const std::string guarded = user.SystemRootFolder() + "/etc/guarded";
    const testing::FileState before = testing::MakeGuardedFile(guarded);
    ASSERT_TRUE(user.AsUser([&] {
        testing::MakeFolders(downloads);
        return symlink(guarded.c_str(), target.c_str()) == 0;
    }));

    TryDownload(target);
    EXPECT_NE(state_, DownloadFinished);
    EXPECT_EQ(testing::StateOf(guarded), before);
    struct stat info {};
    ASSERT_EQ(lstat(target.c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
}

}  // namespace
}  // namespace norvik
