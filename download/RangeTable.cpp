/*
 * Keeps the download's byte ranges in a map keyed by id, one entry per transfer, and decides how
 * ranges are split and handed between mirrors. SplitRoundRobin fills it once; afterwards callers
 * ask for hand-ons of failed, stalled, finished or lagging transfers. Each hand-on is a copy of
 * its source entry with a new URL and start, inserted under a new id, while the source's end is
 * usually shortened. Mirrors are chosen by the speed of entries that ran without error, with the
 * CDN fallback when none qualifies; repairs avoid mirrors that served bad bytes for a block and
 * stop after ten tries.
 */
#include "download/RangeTable.h"

#include <algorithm>

#include "download/MirrorUrl.h"

namespace norvik {
namespace {

constexpr std::uint32_t kStallMs = 6000;
constexpr double kNoStallHandlingAbove = 0.9;
constexpr std::uint32_t kSmallestSplitRemainder = 512000;
// A transfer is judged once it has run as long as the best one needed for its range, within
// these bounds.
constexpr std::uint32_t kLaggardMinAgeMs = 100;
constexpr std::uint32_t kLaggardFullAgeMs = 500;
// What a new transfer on a mirror already in use needs before its data flows.
constexpr std::uint64_t kHandOnStartMs = 100;
// Handing on is worth it only when the laggard would end at least this much later.
constexpr std::uint64_t kLaggardMinLossMs = 250;
// Repairs of the same bytes before they count as beyond repair.
constexpr int kMaxRepairsOfABlock = 10;
// A transfer silent this long is stalling, which the stall rule deals with, not trickling.
constexpr std::uint32_t kLaggardMaxSilenceMs = 500;

bool RanWithoutError(int status) {
    return status == E_Status_Runing || status == E_Status_StopByDispatch ||
           status == E_Status_Succeed;
}

bool RangeComplete(const DownloadItem& item) {
    // end is inclusive, so a range is complete once current passes it; widening to 64 bits keeps
    // the largest 32-bit end from wrapping to 0.
    return item.current >= std::uint64_t{item.end} + 1;
}

std::uint64_t Remaining(const DownloadItem& item) {
    // Example: end 999 and current 400 leave 600 bytes.
    return RangeComplete(item) ? 0 : std::uint64_t{item.end} + 1 - item.current;
}

// Milliseconds the item has run (until its end for an ended one), at least 1.
std::uint32_t Elapsed(const DownloadItem& item, std::uint32_t now) {
    // An ended item is measured up to its finishTick; unsigned subtraction keeps working across a
    // tick wrap, and the floor of 1 keeps the speed division from dividing by zero.
    const std::uint32_t until = item.status == E_Status_Runing ? now : item.finishTick;
    return std::max<std::uint32_t>(until - item.startTick, 1);
}

// Bytes per second over the item's whole life so far.
std::uint64_t AverageSpeed(const DownloadItem& item, std::uint32_t now) {
    // Example: 300000 bytes in 1500 ms give 200000 bytes per second.
    return std::uint64_t{item.current - item.start} * 1000 / Elapsed(item, now);
}

}  // namespace

DownloadItem& RangeTable::Insert(DownloadItem item) {
    // Size() becomes the id, and the stored copy never carries the transfer of the entry it was
    // copied from.
    item.id = Size();
    item.transfer = nullptr;
    return items_[item.id] = item;
}

std::vector<int> RangeTable::SplitRoundRobin(std::uint32_t total,
                                             const std::vector<std::string>& mirrorUrls,
                                             int transfersEach, std::uint32_t now) {
    items_.clear();
    const int mirrors = static_cast<int>(mirrorUrls.size());
    const int transfers = mirrors * transfersEach;
    // Callers need at least one mirror and a transfersEach of at least 1, since chunk divides by
    // their product. Example: total 10000000, two mirrors, two each: four ranges of 2500000, ids 0
    // and 2 on the first mirror, 1 and 3 on the second; the last range runs to total - 1, taking
    // any remainder.
    const std::uint32_t chunk = total / static_cast<std::uint32_t>(transfers);
    std::vector<int> ids;
    for (int i = 0; i < transfers; ++i) {
        const std::uint32_t first = static_cast<std::uint32_t>(i) * chunk;
        const std::uint32_t last = i == transfers - 1 ? total - 1 : first + chunk - 1;
        ids.push_back(InsertRange(mirrorUrls[i % mirrors], first, last, now).id);
    }
    return ids;
}

DownloadItem& RangeTable::InsertRange(const std::string& url, std::uint32_t first,
                                      std::uint32_t last, std::uint32_t now) {
    DownloadItem item;
    item.url = url;
    item.start = item.current = first;
    item.end = last;
    // lastDataTick starts at now, so the stall rule counts from the range's start.
    item.lastDataTick = item.startTick = now;
    return Insert(item);
}

void RangeTable::StopAll() {
    for (auto& [id, item] : items_) {
        // Every entry is marked stopped whatever its state, ended or failed ones included.
        item.status = E_Status_StopByDispatch;
    }
}

std::optional<std::string> RangeTable::GetBestURL(const std::string& avoidUrl) const {
    // An empty avoidUrl excludes no mirror.
    return Fastest(
        [&avoidUrl](const std::string& url) { return avoidUrl.empty() || url != avoidUrl; });
}

std::optional<std::string> RangeTable::Fastest(
    const std::function<bool(const std::string& url)>& allowed) const {
    const DownloadItem* best = nullptr;
    std::uint32_t bestSpeed = 0;
    for (const auto& [id, item] : items_) {
        // Speed must be strictly greater, so ties keep the lowest id and entries with speed 0
        // never count; a table with no measured speed yields nullopt.
        if (RanWithoutError(item.status) && item.speed > bestSpeed && allowed(item.url)) {
            best = &item;
            bestSpeed = item.speed;
        }
    }
    if (best == nullptr) {
        return std::nullopt;
    }
    return best->url;
}

std::optional<MirrorPick> RangeTable::PickMirror(const std::string& avoidUrl,
                                                 const std::string& cdnFallback) const {
    if (std::optional<std::string> fastest = GetBestURL(avoidUrl)) {
        return MirrorPick{*fastest, IsCdnUrl(*fastest)};
    }
    if (!cdnFallback.empty()) {
        return MirrorPick{cdnFallback, true};
    }
    return std::nullopt;
}

std::string RangeTable::MirrorCovering(std::uint32_t first, std::uint32_t last) const {
    for (const auto& [id, item] : items_) {
        // The first entry by id whose range contains the whole block wins; empty when none does.
        if (item.start <= first && item.end >= last) {
            return item.url;
        }
    }
    return std::string();
}

int RangeTable::CountRunning() const {
    int running = 0;
    for (const auto& [id, item] : items_) {
        running += item.status == E_Status_Runing ? 1 : 0;
    }
    return running;
}

std::optional<int> RangeTable::LargestRemainder() const {
    std::optional<int> largest;
    std::uint32_t largestRemaining = 0;
    for (const auto& [id, item] : items_) {
        // current <= end is tested first so end - current cannot wrap.
        if (item.status == E_Status_Runing && item.current <= item.end &&
            item.end - item.current > largestRemaining) {
            largest = id;
            largestRemaining = item.end - item.current;
        }
    }
    return largest;
}

std::optional<int> RangeTable::FirstWithTransfer() const {
    for (const auto& [id, item] : items_) {
        if (item.transfer != nullptr) {
            return id;
        }
    }
    return std::nullopt;
}

HandOnResult RangeTable::HandOnFailed(int id, const DispatchProgress& progress) {
    DownloadItem& item = At(id);
    // A failed transfer that had already written its whole range needs no hand-on and is marked
    // stopped instead.
    if (RangeComplete(item)) {
        item.status = E_Status_StopByDispatch;
        return {};
    }
    std::optional<MirrorPick> pick;
    if (std::optional<std::string> fastest = GetBestURL(item.url)) {
        pick = MirrorPick{*fastest, IsCdnUrl(*fastest)};
    } else if (!progress.cdnFallback.empty() && progress.cdnFallback != item.url) {
        pick = MirrorPick{progress.cdnFallback, true};
    } else {
        return {HandOnResult::NoMirror};
    }
    const DownloadItem& handOn = InsertHandOn(item, pick->url, item.current, progress.now);
    // The failed entry's status is not changed here; SettleHandOn applies
    // E_Status_FailRedispatched from the result.
    return {HandOnResult::Started, handOn.id, pick->cdn, id, E_Status_FailRedispatched};
}

HandOnResult RangeTable::HandOnStalled(int id, const DispatchProgress& progress) {
    DownloadItem& item = At(id);
    // Example: 9500000 of 10000000 bytes is 0.95, above 0.9, so stalls are left alone near the
    // end.
    if (progress.total > 0 &&
        static_cast<double>(progress.downloaded) / progress.total > kNoStallHandlingAbove) {
        return {};
    }
    // A stalled transfer on the CDN fallback is never handed on.
    if (!progress.cdnFallback.empty() && item.url == progress.cdnFallback) {
        return {};
    }
    // Example: last data at 10000 ms; at 15999 the gap is 5999, still waiting; at 16000 it is
    // handed on.
    if (progress.now - item.lastDataTick < kStallMs) {
        return {};
    }
    const std::optional<MirrorPick> pick = PickMirror(item.url, progress.cdnFallback);
    if (!pick) {
        return {};
    }
    const DownloadItem& handOn = InsertHandOn(item, pick->url, item.current, progress.now);
    // The stalled transfer ends at its next data, having written at most the first byte of the
    // hand-on range.
    item.end = item.current;
    return {HandOnResult::Started, handOn.id, pick->cdn, id, E_Status_StopByDispatch};
}

HandOnResult RangeTable::SplitForFreedCapacity(int finishedId, const DispatchProgress& progress) {
    // Splits only while fewer transfers run than the target.
    if (CountRunning() >= progress.targetTransfers) {
        return {};
    }
    const std::optional<int> victimId = LargestRemainder();
    if (!victimId) {
        return {};
    }
    DownloadItem& victim = At(*victimId);
    const std::uint32_t remaining = victim.end - victim.current;
    // Example: current 1000000, end 3000000: remaining 2000000, half 1000000; the new entry runs
    // from 2000000 to 3000000 and the victim's end becomes 2000000.
    if (remaining < kSmallestSplitRemainder) {
        return {};
    }
    const std::optional<MirrorPick> pick = PickMirror(victim.url, progress.cdnFallback);
    // Without a pick, the finished transfer's mirror takes the new half.
    const std::string& url = pick ? pick->url : At(finishedId).url;
    const std::uint32_t half = remaining / 2;
    const DownloadItem& split = InsertHandOn(victim, url, victim.current + half, progress.now);
    victim.end -= half;
    // No source id is given, since the victim keeps running to its shortened end.
    return {HandOnResult::Started, split.id, pick && pick->cdn};
}

void RangeTable::SettleHandOn(const HandOnResult& handOn) {
    // A result without a source changes no status.
    if (handOn.from >= 0) {
        At(handOn.from).status = handOn.fromStatus;
    }
}

std::optional<std::string> RangeTable::NoteBadBlock(std::uint32_t first, std::uint32_t last) {
    std::set<std::string> writers;
    // Only entries with ids from firstSinceCheck_ on are searched, so writers from before the last
    // NoteCheckDone are not blamed.
    for (auto item = items_.lower_bound(firstSinceCheck_); item != items_.end(); ++item) {
        const DownloadItem& writer = item->second;
        // An entry counts as a writer when its written span [start, current) overlaps [first,
        // last].
        if (writer.current > writer.start && writer.start <= last && writer.current > first) {
            writers.insert(writer.url);
        }
    }
    if (writers.size() != 1) {
        return std::nullopt;  // bytes of several mirrors: which one was wrong is not known
    }
    // Keyed by the block's first byte; later repairs of that block skip this URL.
    servedBad_[first].insert(*writers.begin());
    return *writers.begin();
}

void RangeTable::NoteCheckDone() {
    // Entries inserted up to here are left out of later blame.
    firstSinceCheck_ = Size();
}

std::optional<MirrorPick> RangeTable::PickRepairMirror(std::uint32_t first, std::uint32_t last,
                                                       const std::string& cdnFallback) const {
    const auto asked = repairsAsked_.find(first);
    // After 10 repairs asked for one block, no mirror is offered for it.
    if (asked != repairsAsked_.end() && asked->second >= kMaxRepairsOfABlock) {
        return std::nullopt;
    }
    const auto found = servedBad_.find(first);
    const std::set<std::string> none;
    const std::set<std::string>& bad = found == servedBad_.end() ? none : found->second;
    const auto good = [&bad](const std::string& url) { return bad.count(url) == 0; };
    const std::string holder = MirrorCovering(first, last);
    // First choice: the fastest good mirror other than the one whose range covers the block; next
    // the CDN fallback if it has not served this block badly; last, any good mirror, the holder
    // included.
    std::optional<std::string> url = Fastest([&](const std::string& candidate) {
        return good(candidate) && (holder.empty() || candidate != holder);
    });
    if (!url && !cdnFallback.empty() && good(cdnFallback)) {
        return MirrorPick{cdnFallback, true};
    }
    if (!url) {
        url = Fastest(good);
    }
    if (!url) {
        return std::nullopt;
    }
    return MirrorPick{*url, IsCdnUrl(*url)};
}

std::optional<RangeTable::LaggardCut> RangeTable::CutForLaggard(const DownloadItem& item,
                                                                std::uint32_t now) const {
    const DownloadItem* best = nullptr;
    std::uint64_t bestSpeed = 0;
    for (const auto& [id, other] : items_) {
        const std::uint64_t otherSpeed = AverageSpeed(other, now);
        if (RanWithoutError(other.status) && other.url != item.url && otherSpeed > bestSpeed) {
            best = &other;
            bestSpeed = otherSpeed;
        }
    }
    const std::uint64_t remaining = Remaining(item);
    const std::uint64_t speed = AverageSpeed(item, now);
    // No cut when no other mirror has a speed, nothing is left, the item has no speed, it has been
    // silent over 500 ms (a stall), or it is younger than the best entry's run time clamped to
    // 100..500 ms.
    if (best == nullptr || remaining == 0 || speed == 0 ||
        now - item.lastDataTick > kLaggardMaxSilenceMs ||
        now - item.startTick <
            std::clamp(Elapsed(*best, now), kLaggardMinAgeMs, kLaggardFullAgeMs)) {
        return std::nullopt;
    }
    // Example: 4000000 bytes left at 500000 B/s take 8000 ms; at the best 2000000 B/s, 2000 + 100
    // = 2100 ms. 8000 exceeds both 4200 and 2100 + 250, so the laggard keeps 500000 * 2100 / 1000
    // = 1050000 bytes and the rest goes to the best mirror.
    const std::uint64_t ownMs = remaining * 1000 / speed;
    const std::uint64_t bestMs = remaining * 1000 / bestSpeed + kHandOnStartMs;
    if (ownMs <= 2 * bestMs || ownMs - bestMs <= kLaggardMinLossMs) {
        return std::nullopt;
    }
    const std::uint64_t keep = speed * bestMs / 1000;
    // A laggard that could finish its remainder in the best mirror's time is left whole.
    if (keep >= remaining) {
        return std::nullopt;
    }
    return LaggardCut{best->url, static_cast<std::uint32_t>(keep)};
}

DownloadItem& RangeTable::InsertRepair(const std::string& url, std::uint32_t first,
                                       std::uint32_t last, std::uint32_t now) {
    // Counted by the block's first byte; PickRepairMirror stops offering mirrors after 10.
    ++repairsAsked_[first];
    return InsertRange(url, first, last, now);
}

std::vector<HandOnResult> RangeTable::HandOnLaggards(const DispatchProgress& progress) {
    std::vector<std::pair<int, LaggardCut>> laggards;
    // Cuts are computed for every running, unfinished entry before any is applied, so one entry
    // that does not qualify leaves them all untouched.
    for (const auto& [id, item] : items_) {
        if (item.status != E_Status_Runing || Remaining(item) == 0) {
            continue;
        }
        std::optional<LaggardCut> cut = CutForLaggard(item, progress.now);
        if (!cut) {
            return {};  // a transfer still doing its share: not the end yet
        }
        laggards.emplace_back(id, *cut);
    }
    std::vector<HandOnResult> handOns;
    for (const auto& [id, cut] : laggards) {
        DownloadItem& laggard = At(id);
        const std::uint32_t first = laggard.current + cut.keep;
        const DownloadItem& rest = InsertHandOn(laggard, cut.url, first, progress.now);
        // The laggard now ends just before the hand-on's first byte.
        laggard.end = first - 1;
        // No source id is given, since the laggard keeps running to its new end.
        handOns.push_back({HandOnResult::Started, rest.id, IsCdnUrl(cut.url)});
    }
    return handOns;
}

DownloadItem& RangeTable::InsertHandOn(const DownloadItem& from, const std::string& url,
                                       std::uint32_t first, std::uint32_t now) {
    // The copy keeps the source's end, status and other fields; URL, start, current, speed and
    // ticks are reset, and Insert clears the transfer.
    DownloadItem handOn = from;
    handOn.url = url;
    handOn.start = handOn.current = first;
    handOn.speed = 0;
    handOn.lastDataTick = handOn.startTick = now;
    return Insert(handOn);
}

}  // namespace norvik
