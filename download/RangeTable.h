#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "download/DownloadItem.h"

namespace norvik {

// A mirror picked to take over bytes of the file.
struct MirrorPick {
    std::string url;
    bool cdn = false;  // a CDN mirror: the download now uses the CDN
};

// Where the download stands, for the dispatch rules.
struct DispatchProgress {
    std::uint32_t total = 0;
    std::uint32_t downloaded = 0;
    int targetTransfers = 0;
    std::string cdnFallback;  // URL of the CDN fallback mirror; empty when there is none
    std::uint32_t now = 0;    // ms tick
};

// What a dispatch rule did with an item.
struct HandOnResult {
    enum Kind {
        Nothing,   // left alone (or, for a failed item, its complete range marked done)
        Started,   // a new item takes over: start its transfer
        NoMirror,  // a failed item that no other mirror can take: the download has failed
    };
    Kind kind = Nothing;
    int item = -1;        // the new item when Started
    bool cdn = false;     // the new item went to a CDN mirror
    int from = -1;        // the item handed on, which SettleHandOn retires; -1 for a split
    int fromStatus = -1;  // the status SettleHandOn gives it
};

// The ranged transfers of one download, ordered by id, with the rules that cut the file into
// ranges and hand ranges on between mirrors. Not thread-aware: every call is made under the
// download lock. Items are never removed, so references to them stay valid.
class RangeTable {
  public:
    const DownloadItemTable& Items() const { return items_; }
    DownloadItem& At(int id) { return items_.at(id); }
    const DownloadItem& At(int id) const { return items_.at(id); }
    int Size() const { return static_cast<int>(items_.size()); }

    // Inserts a copy without a transfer, with the next id (the number of items).
    DownloadItem& Insert(DownloadItem item);
    // Replaces the table by mirrors × transfersEach ranges of total / that many bytes (the last
    // one takes the rest), mirror i mod m for range i; the ids in order.
    std::vector<int> SplitRoundRobin(std::uint32_t total,
                                     const std::vector<std::string>& mirrorUrls, int transfersEach,
                                     std::uint32_t now);
    // Every item told to stop.
    void StopAll();

    // The mirror of the fastest item that runs or ran without error, other than avoidUrl (empty
    // avoids none); the lowest id wins ties and a speed of 0 never counts.
    std::optional<std::string> GetBestURL(const std::string& avoidUrl) const;
    // GetBestURL, else the CDN fallback (empty for none).
    std::optional<MirrorPick> PickMirror(const std::string& avoidUrl,
                                         const std::string& cdnFallback) const;
    // The mirror of the first item whose range holds first ... last; empty when none does.
    std::string MirrorCovering(std::uint32_t first, std::uint32_t last) const;
    int CountRunning() const;
    // The running item with the largest remainder (lowest id on ties); none when all are 0.
    std::optional<int> LargestRemainder() const;
    // The id of the first item whose transfer has not ended.
    std::optional<int> FirstWithTransfer() const;

    // A failed item: a complete range is marked done; the rest goes to the fastest other mirror,
    // else to the CDN fallback when that is another mirror. Once settled, the old item is
    // E_Status_FailRedispatched.
    HandOnResult HandOnFailed(int id, const DispatchProgress& progress);
    // A running item silent for 6 s while no more than 90 % is in, not already on the CDN
    // fallback: its rest goes to the fastest other mirror (else the CDN fallback) and its own
    // range ends where it stands. Once settled, the old item is E_Status_StopByDispatch.
    HandOnResult HandOnStalled(int id, const DispatchProgress& progress);
    // A finished item while fewer transfers run than planned: the upper half of the largest
    // remainder (at least 512000 bytes) goes to the fastest mirror other than its own, else the
    // CDN fallback, else the finished item's mirror.
    HandOnResult SplitForFreedCapacity(int finishedId, const DispatchProgress& progress);
    // Gives the item a hand-on took over its final status; the dispatcher calls it after a
    // short pause, just before starting the new item.
    void SettleHandOn(const HandOnResult& handOn);
    // The end phase, for a slow mirror that would otherwise hold the end of the download. A
    // laggard is a transfer that has run as long as the best one needed (0.1 to 0.5 s), still
    // receives data (a silent one is the stall rule's), and whose rest would take it more than
    // twice as long, and over 0.25 s longer, than the mirror with the best average speed (plus
    // 0.1 s to start). When every transfer with work left is a laggard, each keeps only what it
    // fetches meanwhile and hands the rest to that mirror; below the 512000-byte floor of the
    // split, and again whenever it is asked.
    std::vector<HandOnResult> HandOnLaggards(const DispatchProgress& progress);

    // Notes that bytes first ... last failed their digest. When one mirror alone wrote into
    // them since the last check, it served them bad: it is returned, and never asked for them
    // again.
    std::optional<std::string> NoteBadBlock(std::uint32_t first, std::uint32_t last);
    // Ends a digest check: only items made from now on count as writers for the next one.
    void NoteCheckDone();
    // The mirror to fetch bytes first ... last again from, never one that served them bad: the
    // fastest other than the mirror of the item holding them, else the CDN fallback, else that
    // mirror itself; none when no mirror is left or the bytes have been asked for ten times
    // (bytes that keep coming from several mirrors at once can be laid on none of them).
    std::optional<MirrorPick> PickRepairMirror(std::uint32_t first, std::uint32_t last,
                                               const std::string& cdnFallback) const;
    // A new item fetching bytes first ... last again from url, counted against their repairs.
    DownloadItem& InsertRepair(const std::string& url, std::uint32_t first, std::uint32_t last,
                               std::uint32_t now);

  private:
    // A new item for bytes first ... last of url.
    DownloadItem& InsertRange(const std::string& url, std::uint32_t first, std::uint32_t last,
                              std::uint32_t now);
    // Where a laggard's rest would go and how much of it the laggard keeps meanwhile.
    struct LaggardCut {
        std::string url;
        std::uint32_t keep = 0;
    };
    std::optional<LaggardCut> CutForLaggard(const DownloadItem& item, std::uint32_t now) const;
    // The mirror of the fastest item that runs or ran without error among those `allowed`.
    std::optional<std::string> Fastest(
        const std::function<bool(const std::string& url)>& allowed) const;
    // A copy of item `from` on url for first ... from.end, with no speed and fresh ticks.
    DownloadItem& InsertHandOn(const DownloadItem& from, const std::string& url,
                               std::uint32_t first, std::uint32_t now);

    DownloadItemTable items_;
    // Mirrors that served a block bad, and the repairs asked, by the block's first byte.
    std::map<std::uint32_t, std::set<std::string>> servedBad_;
    std::map<std::uint32_t, int> repairsAsked_;
    // Items from this id on wrote after the last digest check.
    int firstSinceCheck_ = 0;
};

}  // namespace norvik
