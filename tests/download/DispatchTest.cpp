/*
 * Exercises the dispatch, repair and digest-check logic of DownloaderCurl with no network, through
 * TableDownloader, which records each transfer it is asked to begin instead of running it. Each
 * test sets the totals and the CDN fallback with Progress, fills the item table with Add, then
 * runs Pass, Repair or Check and reads the items back. Every helper holds DownloadLock while it
 * touches the table, so the inherited calls run under the lock as they would mid-download. Items
 * made by a pass or a repair take the next id, so the tests find them at Item(2) or Item(3).
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/download/DownloadTestSupport.h"

namespace norvik {
namespace {

using testing::LogCapture;

const std::string kMirrorA = "http://127.0.0.2/download/setup.exe";
const std::string kMirrorB = "https://127.0.0.3/download/setup.exe";

// A fallback is valid only with a URL, so Cdn("") gives the case with no CDN.
UrlCfg Cdn(const std::string& url) {
    UrlCfg cdn;
    cdn.url = url;
    cdn.valid = !url.empty();
    return cdn;
}

// A downloader in the middle of a download whose transfers are only recorded: dispatch passes,
// digest checks and repairs run on its item table without any network.
class TableDownloader : public DownloaderCurl {
  public:
    HRESULT BeginDownloadItem(DownloadItem& item) override {
        begun.push_back(item.id);
        item.transfer = &begun;         // "a transfer runs"; never used as one
        item.status = E_Status_Runing;  // as its thread does first
        return S_OK;
    }
    // total bytes, of which `downloaded` are in; `targetTransfers` planned; the CDN fallback.
    void Progress(std::uint32_t total, std::uint32_t downloaded, int targetTransfers = 4,
                  const UrlCfg& cdn = UrlCfg()) {
        std::lock_guard<std::mutex> lock(DownloadLock());
        SetDownloadProgress(total, downloaded, targetTransfers, cdn);
    }
    // An item with a running transfer when its status is E_Status_Runing; `silentMs` since its
    // last data.
    int Add(int status, const std::string& url, std::uint32_t start, std::uint32_t current,
            std::uint32_t end, std::uint32_t speed = 0, std::uint32_t silentMs = 0,
            int result = 0) {
        std::lock_guard<std::mutex> lock(DownloadLock());
        DownloadItem item;
        // Ids run 0, 1, 2 in the order of Add, because the table's size is the next id; the tests
        // expect items from a pass at the id after these.
        item.id = static_cast<int>(ItemTable().size());
        item.status = status;
        item.url = url;
        item.start = start;
        item.current = current;
        item.end = end;
        item.speed = speed;
        item.result = result;
        // Backdating the last data by silentMs makes the item look silent for that long without
        // any waiting.
        item.lastDataTick = CurrentTick() - silentMs;
        // Only running items get a non-null transfer, so a pass sees them as live.
        item.transfer = status == E_Status_Runing ? &begun : nullptr;
        ItemTable()[item.id] = item;
        return item.id;
    }
    bool Pass() {
        std::unique_lock<std::mutex> lock(DownloadLock());
        // DispatchPass is given the held lock itself, hence a unique_lock. It returns false when
        // the download ends.
        return DispatchPass(lock);
    }
    DownloadItem Item(int id) {
        std::lock_guard<std::mutex> lock(DownloadLock());
        // Returns a copy, so the test reads it after the lock is released; at throws for an id
        // never made.
        return ItemTable().at(id);
    }
    std::size_t ItemCount() {
        std::lock_guard<std::mutex> lock(DownloadLock());
        return ItemTable().size();
    }
    HRESULT Repair(std::uint32_t first, std::uint32_t last) {
        std::lock_guard<std::mutex> lock(DownloadLock());
        return RepairData(first, last);
    }
    // Checks an image holding `arrived` against the digests of `file`.
    int Check(const std::string& arrived, const std::string& file) {
        std::lock_guard<std::mutex> lock(DownloadLock());
        // The digests come from the intended file while the image holds what arrived, so flipped
        // bytes show up as bad blocks. The tests expect 1 for a match and 0 otherwise.
        SetBlockDigests(testing::UpperMd5(file), testing::BlockDigests(file));
        Image().Allocate(static_cast<std::uint32_t>(arrived.size()));
        Image().Write(0, arrived.data(), static_cast<std::uint32_t>(arrived.size()));
        return CheckHash();
    }
    bool InRepairMode() {
        std::lock_guard<std::mutex> lock(DownloadLock());
        return RepairMode();
    }

    std::vector<int> begun;
};

TEST(DispatchPassTest, FailedTransferHandsItsRestToTheFastestOtherMirror) {
    TableDownloader downloader;
    downloader.Progress(3000, 910);
    // Item 0 failed at byte 900 of 0..999 on mirror A with libcurl result 18, and item 1 runs on
    // B.
    downloader.Add(E_Status_Fail, kMirrorA, 0, 900, 999, 700, 0, 18);
    downloader.Add(E_Status_Runing, kMirrorB, 1000, 1010, 2999, 500);
    EXPECT_TRUE(downloader.Pass());

    // Only item 2 is begun. It covers the 100 bytes 900..999 that item 0 left, from B, starting
    // with no measured speed.
    ASSERT_EQ(downloader.begun, std::vector<int>{2});
    const DownloadItem handOn = downloader.Item(2);
    EXPECT_EQ(handOn.url, kMirrorB);
    EXPECT_EQ(handOn.start, 900u);
    EXPECT_EQ(handOn.current, 900u);
    EXPECT_EQ(handOn.end, 999u);
    EXPECT_EQ(handOn.speed, 0u);
    EXPECT_EQ(downloader.Item(0).status, E_Status_FailRedispatched);
    EXPECT_TRUE(downloader.IsDownloading());

    // Handed on once: the next pass leaves both alone.
    EXPECT_TRUE(downloader.Pass());
    // Still three items: a failure that was already redispatched is not handed on again.
    EXPECT_EQ(downloader.ItemCount(), 3u);
}

TEST(DispatchPassTest, FailedTransferWithItsRangeCompleteIsOnlyMarkedDone) {
    TableDownloader downloader;
    downloader.Progress(3000, 1010);
    // current 1000 is past end 999, so the range is complete and nothing needs handing on.
    downloader.Add(E_Status_Fail, kMirrorA, 0, 1000, 999, 700, 0, 23);
    downloader.Add(E_Status_Runing, kMirrorB, 1000, 1010, 2999, 500);
    EXPECT_TRUE(downloader.Pass());
    EXPECT_EQ(downloader.Item(0).status, E_Status_StopByDispatch);
    EXPECT_TRUE(downloader.begun.empty());
}

TEST(DispatchPassTest, FailedTransferWithNoOtherMirrorFallsBackToTheCdnOrEndsTheDownload) {
    const std::string cdnUrl = testing::LoopbackCdnUrl("127.0.0.9");
    struct Case {
        std::string cdn;
        bool handedOn;
    } cases[] = {{"", false}, {kMirrorA, false}, {cdnUrl, true}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.cdn);
        LogCapture log;
        TableDownloader downloader;
        downloader.Progress(3000, 600, 4, Cdn(test.cdn));
        downloader.Add(E_Status_Fail, kMirrorA, 0, 500, 999, 0, 0, 7);
        // Another item on A is not another mirror, and B without a measured speed is not chosen,
        // so only the CDN is left.
        downloader.Add(E_Status_Runing, kMirrorA, 1000, 1500, 2999, 900);
        downloader.Add(E_Status_Runing, kMirrorB, 2000, 2000, 2999, 0);  // no measured speed

        EXPECT_EQ(downloader.Pass(), test.handedOn);
        EXPECT_EQ(downloader.IsDownloading(), test.handedOn);
        if (test.handedOn) {
            // Item 3 takes the rest of the range, from byte 500, on the CDN, which IsUsingAma then
            // reports.
            EXPECT_EQ(downloader.Item(3).url, cdnUrl);
            EXPECT_EQ(downloader.Item(3).start, 500u);
            EXPECT_TRUE(downloader.IsUsingAma());
            continue;
        }
        EXPECT_EQ(downloader.GetErrorCode(), DispatchFailError);
        EXPECT_EQ(downloader.GetFailUrl(), kMirrorA);
        // The libcurl result stored on the failed item, 7, becomes the last curl code.
        EXPECT_EQ(downloader.GetLastCurlCode(), 7);
        EXPECT_EQ(downloader.Item(0).status, E_Status_Fail);
        EXPECT_TRUE(downloader.begun.empty());
        // The log names the failed item's id and only the host of its URL.
        EXPECT_EQ(log.Messages(),
                  (std::vector<std::string>{"Download_Dispatch : download error fail , ID(0).\n",
                                            "Download_Dispatch link :(127.0.0.2).\n"}));
    }
}

TEST(DispatchPassTest, SilentTransferMovesAfterSixSecondsUnlessNinetyPercentAreIn) {
    const std::string cdnUrl = testing::LoopbackCdnUrl("127.0.0.9");
    struct Case {
        const char* name;
        std::uint32_t downloaded;  // of 10000
        std::uint32_t silentMs;
        std::string url;
        std::uint32_t otherSpeed;
        std::string cdn;
        std::string movedTo;  // empty: left alone
    } cases[] = {
        {"silent 7 s at 50 %", 5000, 7000, kMirrorA, 800, cdnUrl, kMirrorB},
        {"silent 7 s at 95 %", 9500, 7000, kMirrorA, 800, cdnUrl, ""},
        {"silent 5 s", 5000, 5000, kMirrorA, 800, cdnUrl, ""},
        {"already on the CDN fallback", 5000, 7000, cdnUrl, 800, cdnUrl, ""},
        {"no other mirror, CDN fallback", 5000, 7000, kMirrorA, 0, cdnUrl, cdnUrl},
        {"no other mirror, no CDN", 5000, 7000, kMirrorA, 0, "", ""},
    };
    // A stalled item moves when it has been silent over six seconds and under 90 % of the 10000
    // bytes are in. At 5000 bytes, 7 s of silence moves it, while 9500 bytes (95 %) or 5 s does
    // not. It goes to the other mirror when that has a speed, else to the CDN. An item already on
    // the CDN stays.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        TableDownloader downloader;
        downloader.Progress(10000, test.downloaded, 4, Cdn(test.cdn));
        // Item 0 stalls at byte 1200 of 0..4999, and item 1 on B sets the other mirror's speed.
        downloader.Add(E_Status_Runing, test.url, 0, 1200, 4999, 300, test.silentMs);
        downloader.Add(E_Status_Runing, kMirrorB, 5000, 8800, 9999, test.otherSpeed);
        EXPECT_TRUE(downloader.Pass());

        const DownloadItem stalled = downloader.Item(0);
        if (test.movedTo.empty()) {
            EXPECT_EQ(stalled.status, E_Status_Runing);
            EXPECT_EQ(stalled.end, 4999u);
            EXPECT_EQ(downloader.ItemCount(), 2u);
            continue;
        }
        EXPECT_EQ(stalled.status, E_Status_StopByDispatch);
        EXPECT_EQ(stalled.end, 1200u);  // it may write one more byte, which the new one rewrites
        // The new item 2 picks up at 1200 and runs to the old end, 4999.
        const DownloadItem handOn = downloader.Item(2);
        EXPECT_EQ(handOn.url, test.movedTo);
        EXPECT_EQ(handOn.start, 1200u);
        EXPECT_EQ(handOn.end, 4999u);
        EXPECT_EQ(downloader.begun, std::vector<int>{2});
    }
}

TEST(DispatchPassTest, FinishedTransferSplitsTheLargestRemainderOfAtLeast512000Bytes) {
    struct Case {
        std::uint32_t end;
        int targetTransfers;
        bool split;
    } cases[] = {{599999, 2, true}, {399999, 2, false}, {599999, 1, false}};
    // end 599999 leaves 600000 bytes, at least 512000, so with two transfers planned the pass
    // splits. 399999 leaves 400000 bytes, too few. With one transfer planned, the running item
    // already meets the plan.
    for (const Case& test : cases) {
        SCOPED_TRACE(test.end);
        TableDownloader downloader;
        // One million bytes in all: item 0 finished 600000..999999 on A, and item 1 on B still has
        // 0..end to fetch.
        downloader.Progress(1000000, 400000, test.targetTransfers);
        downloader.Add(E_Status_Succeed, kMirrorA, 600000, 1000000, 999999, 800);
        downloader.Add(E_Status_Runing, kMirrorB, 0, 0, test.end, 100);
        EXPECT_TRUE(downloader.Pass());

        if (!test.split) {
            EXPECT_EQ(downloader.ItemCount(), 2u);
            EXPECT_EQ(downloader.Item(1).end, test.end);
            continue;
        }
        const DownloadItem split = downloader.Item(2);
        // The new part goes to the mirror of the finished transfer.
        EXPECT_EQ(split.url, kMirrorA);
        // The remainder 0..599999 is cut near its middle: the new item starts at 299999 and item 1
        // now ends at 300000.
        EXPECT_EQ(split.start, 299999u);
        EXPECT_EQ(split.current, 299999u);
        EXPECT_EQ(split.end, 599999u);
        EXPECT_EQ(downloader.Item(1).end, 300000u);
        EXPECT_EQ(downloader.begun, std::vector<int>{2});
    }
}

TEST(DispatchPassTest, NothingLeftToRunEndsTheDownload) {
    LogCapture log;
    TableDownloader downloader;
    downloader.Progress(2000, 2000);
    downloader.Add(E_Status_Succeed, kMirrorA, 0, 2000, 1999, 800);
    // Every item is done and no transfer is left to run, so the pass returns false and the
    // download stops with DispatchFailError.
    EXPECT_FALSE(downloader.Pass());
    EXPECT_FALSE(downloader.IsDownloading());
    EXPECT_EQ(downloader.GetErrorCode(), DispatchFailError);
    EXPECT_EQ(log.Count("Download_Dispatch : no transfer left to repair the bad blocks.\n"), 1);
}

TEST(RepairDataTest, RepairComesFromAMirrorOtherThanTheOneThatFirstCoveredTheBlock) {
    const std::string cdnUrl = testing::LoopbackCdnUrl("127.0.0.9");
    constexpr std::uint32_t kMiB = 1048576;
    LogCapture log;
    TableDownloader downloader;
    downloader.Progress(4 * kMiB, 4 * kMiB);
    // A covers the first 2 MiB at speed 900 and B the rest at 500.
    downloader.Add(E_Status_Succeed, kMirrorA, 0, 2 * kMiB, 2 * kMiB - 1, 900);
    downloader.Add(E_Status_Succeed, kMirrorB, 2 * kMiB, 4 * kMiB, 4 * kMiB - 1, 500);

    // The block 0..1 MiB-1 lies in A's range, so the repair goes to B even though A is faster.
    EXPECT_EQ(downloader.Repair(0, kMiB - 1), S_OK);
    EXPECT_EQ(downloader.Item(2).url, kMirrorB);
    EXPECT_EQ(downloader.Item(2).status, E_Status_Runing);
    EXPECT_EQ(downloader.GetRepairUrl(), kMirrorB);
    EXPECT_EQ(log.Count("Download_RepairData : GetBestURL Info, start(0), end(1048575), ID(2).\n"),
              1);
    // Across two items nothing is avoided: the fastest mirror repairs it.
    EXPECT_EQ(downloader.Repair(kMiB + kMiB / 2, 2 * kMiB + kMiB / 2 - 1), S_OK);
    EXPECT_EQ(downloader.Item(3).url, kMirrorA);

    TableDownloader alone;
    alone.Progress(2 * kMiB, 2 * kMiB);
    alone.Add(E_Status_Succeed, kMirrorA, 0, 2 * kMiB, 2 * kMiB - 1, 900);
    // The only mirror first covered this block and no CDN is set, so nothing is begun and
    // E_INVALIDARG comes back.
    EXPECT_EQ(alone.Repair(kMiB, 2 * kMiB - 1), E_INVALIDARG);
    EXPECT_EQ(alone.GetRepairUrl(), "");
    EXPECT_EQ(alone.ItemCount(), 1u);
    EXPECT_EQ(log.Count("Download_RepairData : GetBestURL error, start(1048576), end(2097151).\n"),
              1);

    // With a CDN fallback set, the same repair goes to the CDN.
    alone.Progress(2 * kMiB, 2 * kMiB, 2, Cdn(cdnUrl));
    EXPECT_EQ(alone.Repair(kMiB, 2 * kMiB - 1), S_OK);
    EXPECT_EQ(alone.GetRepairUrl(), cdnUrl);
    EXPECT_TRUE(alone.IsUsingAma());
}

TEST(CheckHashTest, OneCheckStartsARepairForEveryBadBlock) {
    constexpr std::uint32_t kMiB = 1048576;
    // 6 MiB + 100 bytes make six whole blocks of 1 MiB and a short seventh, as the repair ranges
    // below show.
    const std::string file = testing::PseudoRandomBytes(6 * kMiB + 100);
    TableDownloader downloader;
    downloader.Progress(6 * kMiB + 100, 6 * kMiB + 100);
    downloader.Add(E_Status_Succeed, kMirrorA, 0, 6 * kMiB + 100, 6 * kMiB + 99, 900);
    downloader.Add(E_Status_Succeed, kMirrorB, 0, 6 * kMiB + 100, 6 * kMiB + 99, 500);
    // An intact image passes and starts no repair.
    EXPECT_EQ(downloader.Check(file, file), 1);
    EXPECT_FALSE(downloader.InRepairMode());

    std::string arrived = file;
    // Byte 2 MiB + 9 lies in block 2 (2 MiB..3 MiB-1) and byte 5 MiB starts block 5, so exactly
    // two blocks are bad.
    arrived[2 * kMiB + 9] ^= 1;
    arrived[5 * kMiB] ^= 1;
    EXPECT_EQ(downloader.Check(arrived, file), 0);
    EXPECT_TRUE(downloader.InRepairMode());
    // Both repairs begin within the one check, in block order.
    EXPECT_EQ(downloader.begun, (std::vector<int>{2, 3}));
    EXPECT_EQ(downloader.Item(2).start, 2 * kMiB);
    EXPECT_EQ(downloader.Item(2).end, 3 * kMiB - 1);
    EXPECT_EQ(downloader.Item(3).start, 5 * kMiB);
    EXPECT_EQ(downloader.Item(3).end, 6 * kMiB - 1);
    EXPECT_EQ(downloader.Item(3).url, kMirrorB);  // away from the first item covering it
}

}  // namespace
}  // namespace norvik
