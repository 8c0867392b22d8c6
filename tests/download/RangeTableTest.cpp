/*
 * Exercises RangeTable, which keeps one DownloadItem per byte range with its mirror URL, progress,
 * speed, status and transfer handle, and decides where work goes. Covered are the round-robin
 * split, picking the fastest mirror, handing on the rest of failed, stalled or lagging transfers,
 * splitting for freed capacity and choosing a mirror to repair a bad block. Tests build tables
 * directly through Add with the fixed clock kNow, call one decision method, and check the inserted
 * items and changed statuses. A hand-on returns a HandOnResult whose effect on the old item is
 * applied only by SettleHandOn.
 */
#include "download/RangeTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/download/DownloadTestSupport.h"

namespace norvik {
namespace {

const std::string kMirrorA = "http://127.0.0.2/download/setup.exe";
const std::string kMirrorB = "https://127.0.0.3/download/setup.exe";
const std::string kMirrorC = "http://127.0.0.4/download/setup.exe";
// A fixed tick for every clock value, so silences and ages are plain subtractions; it is larger
// than any silentMs the tests pass.
constexpr std::uint32_t kNow = 100000;

// An item with a running transfer when its status is E_Status_Runing; `silentMs` before kNow
// since its last data.
int Add(RangeTable& table, int status, const std::string& url, std::uint32_t start,
        std::uint32_t current, std::uint32_t end, std::uint32_t speed = 0,
        std::uint32_t silentMs = 0, int result = 0) {
    // Its address only marks an item as having a running transfer.
    static int aTransfer;
    DownloadItem item;
    item.status = status;
    item.url = url;
    item.start = start;
    item.current = current;
    item.end = end;
    item.speed = speed;
    item.result = result;
    item.lastDataTick = kNow - silentMs;
    const int id = table.Insert(item).id;
    // The handle is set on the stored item after insertion, and only running items get one.
    table.At(id).transfer = status == E_Status_Runing ? &aTransfer : nullptr;
    return id;
}

DispatchProgress Progress(std::uint32_t total, std::uint32_t downloaded, int targetTransfers = 4,
                          const std::string& cdn = "") {
    // Fields in order: total size, bytes downloaded, target transfer count, CDN fallback URL and
    // the current tick.
    return {total, downloaded, targetTransfers, cdn, kNow};
}

TEST(RangeTableTest, RoundRobinSplitGivesEveryMirrorItsRangesBestFirst) {
    RangeTable table;
    Add(table, E_Status_Fail, kMirrorC, 0, 0, 9);  // an earlier table is replaced
    // 1001 bytes in 2 ranges for each of 3 mirrors: 1001 / 6 gives 166 bytes per range, and the
    // last range, 830 to 1000, takes the remaining 171; ids restart at 0.
    EXPECT_EQ(table.SplitRoundRobin(1001, {kMirrorA, kMirrorB, kMirrorC}, 2, kNow),
              (std::vector<int>{0, 1, 2, 3, 4, 5}));
    const std::pair<std::uint32_t, std::uint32_t> ranges[] = {{0, 165},   {166, 331}, {332, 497},
                                                              {498, 663}, {664, 829}, {830, 1000}};
    const std::string urls[] = {kMirrorA, kMirrorB, kMirrorC};
    ASSERT_EQ(table.Size(), 6);
    for (int id = 0; id < 6; ++id) {
        const DownloadItem& item = table.At(id);
        EXPECT_EQ(item.start, ranges[id].first) << id;
        EXPECT_EQ(item.current, ranges[id].first) << id;
        EXPECT_EQ(item.end, ranges[id].second) << id;
        // Mirrors are dealt round robin in the order given, so id 3 goes back to A.
        EXPECT_EQ(item.url, urls[id % 3]) << id;
        EXPECT_EQ(item.startTick, kNow) << id;
        // Split items start without a transfer handle.
        EXPECT_EQ(item.transfer, nullptr) << id;
    }
}

TEST(RangeTableTest, BestUrlIsTheFastestLiveItemAwayFromTheAvoidedMirror) {
    const std::string cdn = testing::LoopbackCdnUrl("127.0.0.9");
    RangeTable table;
    EXPECT_EQ(table.GetBestURL(""), std::nullopt);  // no items

    Add(table, E_Status_Runing, kMirrorA, 0, 0, 9, 0);  // speed 0 never counts
    EXPECT_EQ(table.GetBestURL(""), std::nullopt);
    Add(table, E_Status_Fail, kMirrorC, 0, 0, 9, 900);  // ended with an error
    Add(table, E_Status_FailRedispatched, kMirrorC, 0, 0, 9, 900);
    // Failed items, redispatched or not, are never candidates, whatever their speed.
    EXPECT_EQ(table.GetBestURL(""), std::nullopt);
    EXPECT_EQ(table.PickMirror("", ""), std::nullopt);

    Add(table, E_Status_StopByDispatch, kMirrorB, 0, 0, 9, 300);
    Add(table, E_Status_Succeed, kMirrorA, 0, 0, 9, 500);
    Add(table, E_Status_Runing, kMirrorC, 0, 0, 9, 500);  // a tie: the lower id wins
    EXPECT_EQ(table.GetBestURL(""), kMirrorA);
    // Avoiding a URL excludes every item of that mirror, so the other item at 500 wins.
    EXPECT_EQ(table.GetBestURL(kMirrorA), kMirrorC);
    EXPECT_EQ(table.GetBestURL(kMirrorC), kMirrorA);
    // The pick is a regular mirror here, so cdn is false even though a CDN URL is passed.
    EXPECT_FALSE(table.PickMirror("", cdn)->cdn);

    Add(table, E_Status_Runing, cdn, 0, 0, 9, 100);
    // A CDN item competes on speed like any other: at 100 it loses to 500, at 501 it wins, and the
    // pick is marked cdn even with no CDN URL passed.
    EXPECT_EQ(table.PickMirror("", "")->url, kMirrorA);
    EXPECT_FALSE(table.PickMirror("", "")->cdn);
    Add(table, E_Status_Runing, cdn, 0, 0, 9, 501);
    EXPECT_EQ(table.PickMirror("", "")->url, cdn);
    EXPECT_TRUE(table.PickMirror("", "")->cdn);
}

// A failed at byte 900 of 0..999; B, the only other mirror with a speed, takes bytes 900 to 999 as
// new item 2.
TEST(RangeTableTest, FailedTransferHandsItsRestToTheFastestOtherMirror) {
    RangeTable table;
    Add(table, E_Status_Fail, kMirrorA, 0, 900, 999, 700, 0, 18);
    Add(table, E_Status_Runing, kMirrorB, 1000, 1010, 2999, 500);
    const HandOnResult handOn = table.HandOnFailed(0, Progress(3000, 910));

    ASSERT_EQ(handOn.kind, HandOnResult::Started);
    EXPECT_EQ(handOn.item, 2);
    EXPECT_FALSE(handOn.cdn);
    const DownloadItem& rest = table.At(2);
    EXPECT_EQ(rest.url, kMirrorB);
    EXPECT_EQ(rest.start, 900u);
    EXPECT_EQ(rest.current, 900u);
    EXPECT_EQ(rest.end, 999u);
    // The new item starts with no speed and the current tick rather than the failed one's values.
    EXPECT_EQ(rest.speed, 0u);
    EXPECT_EQ(rest.startTick, kNow);
    EXPECT_EQ(table.At(0).status, E_Status_Fail);  // until the hand-on is settled
    table.SettleHandOn(handOn);
    EXPECT_EQ(table.At(0).status, E_Status_FailRedispatched);
    EXPECT_EQ(table.Size(), 3);
}

TEST(RangeTableTest, FailedTransferWithItsRangeCompleteIsOnlyMarkedDone) {
    RangeTable table;
    // current 1000 is past end 999, so the range is complete: nothing is inserted, and the failed
    // item is just marked stopped.
    Add(table, E_Status_Fail, kMirrorA, 0, 1000, 999, 700, 0, 23);
    Add(table, E_Status_Runing, kMirrorB, 1000, 1010, 2999, 500);
    EXPECT_EQ(table.HandOnFailed(0, Progress(3000, 1010)).kind, HandOnResult::Nothing);
    EXPECT_EQ(table.At(0).status, E_Status_StopByDispatch);
    EXPECT_EQ(table.Size(), 2);
}

TEST(RangeTableTest, FailedTransferWithNoOtherMirrorFallsBackToTheCdnOrHasNowhereToGo) {
    const std::string cdnUrl = testing::LoopbackCdnUrl("127.0.0.9");
    struct Case {
        std::string cdn;
        bool handedOn;
    } cases[] = {{"", false}, {kMirrorA, false}, {cdnUrl, true}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.cdn);
        RangeTable table;
        // The running A item is the failing mirror itself and B has no speed, so no regular mirror
        // qualifies; only a CDN URL gives somewhere to go, and kMirrorA passed as the CDN does not
        // count.
        Add(table, E_Status_Fail, kMirrorA, 0, 500, 999, 0, 0, 7);
        Add(table, E_Status_Runing, kMirrorA, 1000, 1500, 2999, 900);
        Add(table, E_Status_Runing, kMirrorB, 2000, 2000, 2999, 0);  // no measured speed

        const HandOnResult handOn = table.HandOnFailed(0, Progress(3000, 600, 4, test.cdn));
        if (test.handedOn) {
            ASSERT_EQ(handOn.kind, HandOnResult::Started);
            // The CDN item is appended as id 3 and starts at the failed item's current byte, 500.
            EXPECT_EQ(table.At(3).url, cdnUrl);
            EXPECT_EQ(table.At(3).start, 500u);
            EXPECT_TRUE(handOn.cdn);
            continue;
        }
        EXPECT_EQ(handOn.kind, HandOnResult::NoMirror);
        // With nowhere to go the failed item keeps its status and nothing is inserted.
        EXPECT_EQ(table.At(0).status, E_Status_Fail);
        EXPECT_EQ(table.Size(), 3);
    }
}

// Item 0 runs A over 0..4999 at byte 1200 and B runs 5000..9999; 7 s of silence moves it and 5 s
// does not, and 9500 of 10000 (95 %) is past the 90 % line.
TEST(RangeTableTest, SilentTransferMovesAfterSixSecondsUnlessNinetyPercentAreIn) {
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
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        RangeTable table;
        Add(table, E_Status_Runing, test.url, 0, 1200, 4999, 300, test.silentMs);
        Add(table, E_Status_Runing, kMirrorB, 5000, 8800, 9999, test.otherSpeed);
        const HandOnResult handOn =
            table.HandOnStalled(0, Progress(10000, test.downloaded, 4, test.cdn));

        if (test.movedTo.empty()) {
            EXPECT_EQ(handOn.kind, HandOnResult::Nothing);
            EXPECT_EQ(table.At(0).end, 4999u);
            EXPECT_EQ(table.Size(), 2);
            continue;
        }
        ASSERT_EQ(handOn.kind, HandOnResult::Started);
        EXPECT_EQ(handOn.item, 2);
        EXPECT_EQ(table.At(0).end,
                  1200u);  // it may write one more byte, which the new one rewrites
        const DownloadItem& rest = table.At(2);
        // The rest, 1200..4999, goes to B when B has a speed, otherwise to the CDN fallback.
        EXPECT_EQ(rest.url, test.movedTo);
        EXPECT_EQ(rest.start, 1200u);
        EXPECT_EQ(rest.end, 4999u);
        table.SettleHandOn(handOn);
        // Settling marks the stalled item stopped by dispatch, where a failure becomes
        // FailRedispatched.
        EXPECT_EQ(table.At(0).status, E_Status_StopByDispatch);
    }
}

// A finished 600000..999999, freeing capacity, and B's remainder is 0..end: 600000 bytes are
// split, 400000 are below the 512000-byte floor, and with a target of one transfer B alone already
// meets it.
TEST(RangeTableTest, FinishedTransferSplitsTheLargestRemainderOfAtLeast512000Bytes) {
    struct Case {
        std::uint32_t end;
        int targetTransfers;
        bool split;
    } cases[] = {{599999, 2, true}, {399999, 2, false}, {599999, 1, false}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.end);
        RangeTable table;
        Add(table, E_Status_Succeed, kMirrorA, 600000, 1000000, 999999, 800);
        Add(table, E_Status_Runing, kMirrorB, 0, 0, test.end, 100);
        const HandOnResult split =
            table.SplitForFreedCapacity(0, Progress(1000000, 400000, test.targetTransfers));

        if (!test.split) {
            EXPECT_EQ(split.kind, HandOnResult::Nothing);
            EXPECT_EQ(table.Size(), 2);
            EXPECT_EQ(table.At(1).end, test.end);
            continue;
        }
        ASSERT_EQ(split.kind, HandOnResult::Started);
        EXPECT_EQ(split.item, 2);
        // from is -1: no item was stopped, only shortened.
        EXPECT_EQ(split.from, -1);
        const DownloadItem& upper = table.At(2);
        // The upper part goes to A, the mirror whose transfer just finished.
        EXPECT_EQ(upper.url, kMirrorA);
        EXPECT_EQ(upper.start, 299999u);
        EXPECT_EQ(upper.current, 299999u);
        EXPECT_EQ(upper.end, 599999u);
        // B keeps the lower part.
        EXPECT_EQ(table.At(1).end, 300000u);
    }
}

TEST(RangeTableTest, EndPhaseHandsASlowMirrorsRestToTheBestOnceNothingElseIsLeft) {
    // A did its 1000000 bytes in 400 ms (2.5 MB/s); B trickles at 10000 bytes/s. B's rest of
    // 990000 bytes takes A 396 ms + 100 ms to start, while B fetches 4960 bytes.
    struct Case {
        const char* name;
        std::uint32_t slowAgeMs;
        std::uint32_t slowFetched;  // bytes B has so far
        std::uint32_t slowSilentMs;
        bool otherStillWorking;
        std::uint32_t kept;  // 0: no hand-on
    };
    // Each case that leaves B alone differs from the first in one condition: another transfer
    // still running, B younger than A's 400 ms run, B at 700000 bytes/s, or B silent long enough
    // to count as stalled.
    const Case cases[] = {
        {"B trickles, nothing else left", 1000, 10000, 100, false, 4960},
        {"another transfer still at work", 1000, 10000, 100, true, 0},
        {"B younger than A's whole run", 300, 3000, 100, false, 0},
        {"B only a little slower", 1000, 700000, 100, false, 0},
        {"B silent for 600 ms: stalling, not trickling", 1000, 10000, 600, false, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        RangeTable table;
        const int fast = Add(table, E_Status_Succeed, kMirrorA, 0, 1000000, 999999, 9000);
        // A ran from kNow - 1000 to kNow - 600, 400 ms for its 1000000 bytes.
        table.At(fast).startTick = kNow - 1000;
        table.At(fast).finishTick = kNow - 600;
        const int slow = Add(table, E_Status_Runing, kMirrorB, 1000000, 1000000 + test.slowFetched,
                             1999999, 10000, test.slowSilentMs);
        table.At(slow).startTick = kNow - test.slowAgeMs;
        if (test.otherStillWorking) {
            const int other =
                Add(table, E_Status_Runing, kMirrorC, 2000000, 2900000, 2999999, 9000);
            table.At(other).startTick = kNow - 1000;
        }
        // With 1010000 of 3000000 in, B's 1000000..1999999 is the only unfinished range in the
        // first case.
        const std::vector<HandOnResult> handOns = table.HandOnLaggards(Progress(3000000, 1010000));
        if (test.kept == 0) {
            EXPECT_TRUE(handOns.empty());
            EXPECT_EQ(table.At(slow).end, 1999999u);
            continue;
        }
        ASSERT_EQ(handOns.size(), 1u);
        const DownloadItem& rest = table.At(handOns[0].item);
        EXPECT_EQ(rest.url, kMirrorA);
        // B keeps its fetched bytes plus 4960 more, so A's rest starts at 1014960.
        EXPECT_EQ(rest.start, 1010000 + test.kept);
        EXPECT_EQ(rest.current, rest.start);
        EXPECT_EQ(rest.end, 1999999u);
        EXPECT_EQ(rest.startTick, kNow);
        // B's range now ends just before the rest, so the two do not overlap.
        EXPECT_EQ(table.At(slow).end, rest.start - 1);

        // Once the rest is in, B's kept 4960 bytes are still half a second off: all but the
        // 1000 it fetches in the next 100 ms are handed on again, below any split's floor.
        table.At(rest.id).status = E_Status_Succeed;
        table.At(rest.id).current = 2000000;
        table.At(rest.id).finishTick = kNow;
        const std::vector<HandOnResult> again = table.HandOnLaggards(Progress(3000000, 2010000));
        ASSERT_EQ(again.size(), 1u);
        EXPECT_EQ(table.At(again[0].item).start, 1010000 + 1000u);
        EXPECT_EQ(table.At(again[0].item).end, rest.start - 1);
    }
}

TEST(RangeTableTest, ScansFindTheRunningTransfersAndTheRangeHoldingABlock) {
    constexpr std::uint32_t kMiB = 1048576;
    RangeTable table;
    // An empty table has no running transfer.
    EXPECT_EQ(table.FirstWithTransfer(), std::nullopt);
    Add(table, E_Status_Succeed, kMirrorA, 0, 2 * kMiB, 2 * kMiB - 1, 900);
    Add(table, E_Status_Succeed, kMirrorB, 2 * kMiB, 4 * kMiB, 4 * kMiB - 1, 500);
    EXPECT_EQ(table.FirstWithTransfer(), std::nullopt);
    EXPECT_EQ(table.CountRunning(), 0);
    // Finished items have no transfer handle, so none counts as running and none has a remainder.
    EXPECT_EQ(table.LargestRemainder(), std::nullopt);

    // A block inside one item's range maps to that item's mirror.
    EXPECT_EQ(table.MirrorCovering(0, kMiB - 1), kMirrorA);
    EXPECT_EQ(table.MirrorCovering(3 * kMiB, 4 * kMiB - 1), kMirrorB);
    // Across two ranges no single item holds the block.
    EXPECT_EQ(table.MirrorCovering(kMiB + kMiB / 2, 2 * kMiB + kMiB / 2 - 1), "");

    Add(table, E_Status_Runing, kMirrorA, 0, 100, 999, 10);
    Add(table, E_Status_Runing, kMirrorB, 0, 100, 999, 10);  // a tie: the lower id wins
    // Both running items have 900 bytes left, so the lower id, 2, is both the first with a
    // transfer and the largest remainder.
    EXPECT_EQ(table.FirstWithTransfer(), 2);
    EXPECT_EQ(table.CountRunning(), 2);
    EXPECT_EQ(table.LargestRemainder(), 2);

    // StopAll leaves no item counted as running.
    table.StopAll();
    EXPECT_EQ(table.CountRunning(), 0);
}

TEST(RangeTableTest, ABlockIsNeverRepairedFromAMirrorThatServedItBad) {
    constexpr std::uint32_t kMiB = 1048576;
    const std::string cdn = testing::LoopbackCdnUrl("127.0.0.9");
    RangeTable table;
    // Three finished 2 MiB ranges on A, B and C at speeds 900, 800 and 700.
    Add(table, E_Status_Succeed, kMirrorA, 0, 2 * kMiB, 2 * kMiB - 1, 900);
    Add(table, E_Status_Succeed, kMirrorB, 2 * kMiB, 4 * kMiB, 4 * kMiB - 1, 800);
    Add(table, E_Status_Succeed, kMirrorC, 4 * kMiB, 6 * kMiB, 6 * kMiB - 1, 700);

    // Block 0 came from A alone; the one across A's and B's ranges has no single culprit.
    EXPECT_EQ(table.NoteBadBlock(0, kMiB - 1), kMirrorA);
    EXPECT_EQ(table.NoteBadBlock(kMiB + kMiB / 2, 2 * kMiB + kMiB / 2 - 1), std::nullopt);
    table.NoteCheckDone();
    // A is ruled out for block 0, so B, the fastest of the rest at 800, is picked.
    EXPECT_EQ(table.PickRepairMirror(0, kMiB - 1, cdn)->url, kMirrorB);
    // Without a culprit, only the holder of the bytes is avoided (none here).
    EXPECT_EQ(table.PickRepairMirror(kMiB + kMiB / 2, 2 * kMiB + kMiB / 2 - 1, cdn)->url, kMirrorA);

    // Each repair that comes back bad rules out its mirror for that block, down to none.
    const std::pair<std::string, std::string> rounds[] = {
        {kMirrorB, kMirrorC}, {kMirrorC, cdn}, {cdn, ""}};
    for (const auto& [repairedBy, next] : rounds) {
        SCOPED_TRACE(repairedBy);
        // Each repair item covers block 0 and is the only one added since the last check, so it
        // alone counts as the block's writer and is named the culprit.
        Add(table, E_Status_Succeed, repairedBy, 0, kMiB, kMiB - 1, 950);
        EXPECT_EQ(table.NoteBadBlock(0, kMiB - 1), repairedBy);
        table.NoteCheckDone();
        const std::optional<MirrorPick> pick = table.PickRepairMirror(0, kMiB - 1, cdn);
        if (next.empty()) {
            EXPECT_EQ(pick, std::nullopt);
            continue;
        }
        ASSERT_TRUE(pick);
        EXPECT_EQ(pick->url, next);
        // Only the CDN URL passed as the fallback yields a cdn pick.
        EXPECT_EQ(pick->cdn, next == cdn);
    }
    // Other blocks keep every mirror, and items from before the last check are not writers.
    EXPECT_EQ(table.PickRepairMirror(4 * kMiB, 5 * kMiB - 1, "")->url, kMirrorB);
    EXPECT_EQ(table.NoteBadBlock(4 * kMiB, 5 * kMiB - 1), std::nullopt);
    // Bytes that keep failing with no one to blame are given up after ten repairs.
    for (int repair = 0; repair < 10; ++repair) {
        ASSERT_TRUE(table.PickRepairMirror(4 * kMiB, 5 * kMiB - 1, ""));
        // Each InsertRepair counts as one repair of the block, whatever the mirror.
        table.InsertRepair(kMirrorA, 4 * kMiB, 5 * kMiB - 1, kNow);
    }
    // After the tenth repair the block gets no mirror at all.
    EXPECT_EQ(table.PickRepairMirror(4 * kMiB, 5 * kMiB - 1, ""), std::nullopt);
}

TEST(RangeTableTest, TheHolderOfABadBlockRepairsItWhenNoOtherMirrorIsLeft) {
    constexpr std::uint32_t kMiB = 1048576;
    RangeTable table;
    Add(table, E_Status_Succeed, kMirrorA, 0, 2 * kMiB, 2 * kMiB - 1, 900);
    // B's item covers the second MiB but holds two bytes only, so A's range holds the bytes and no
    // single culprit is found.
    Add(table, E_Status_Succeed, kMirrorB, kMiB, kMiB + 2, 2 * kMiB - 1, 800);  // two bytes only
    EXPECT_EQ(table.NoteBadBlock(kMiB, 2 * kMiB - 1), std::nullopt);
    table.NoteCheckDone();
    EXPECT_EQ(table.PickRepairMirror(kMiB, 2 * kMiB - 1, "")->url, kMirrorB);
    Add(table, E_Status_Succeed, kMirrorB, kMiB, 2 * kMiB, 2 * kMiB - 1, 800);
    // Once B has written the whole block after the check, B is the culprit.
    EXPECT_EQ(table.NoteBadBlock(kMiB, 2 * kMiB - 1), kMirrorB);
    table.NoteCheckDone();
    // B is ruled out and there is no CDN, so the holder A, avoided before, is used as the last
    // choice.
    EXPECT_EQ(table.PickRepairMirror(kMiB, 2 * kMiB - 1, "")->url, kMirrorA);
}

}  // namespace
}  // namespace norvik
