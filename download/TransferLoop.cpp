/*
 * Runs the transfers of one download, each on its own thread, and writes their bytes into the
 * mapped image. Callers must not hold run_.lock when they call into it. InitDownload starts the
 * items, either as a round-robin split or as ranges planned from the blocks still missing.
 * BeginDownloadItem gives each item a curl handle and a thread that runs RunTransfer. curl's write
 * callback reaches ReceiveBlockData, which writes under run_.lock and digests each completed block
 * outside it. When a transfer ends, CheckFinish either hands the rest of slow transfers on, or,
 * once no item has a transfer left, checks the digests and then finishes the download or starts
 * repair items.
 */
#include "download/TransferLoop.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <system_error>

#include "download/BlockAnswer.h"
#include "download/HttpTransfer.h"
#include "download/Md5.h"
#include "download/ResumePlan.h"
#include "platform/MonotonicTick.h"
#include "platform/TextCodec.h"
#include "system/InstallLog.h"

namespace norvik {
namespace {

// The destructor logs a thread that has not ended after this long, but still waits for it.
constexpr auto kThreadEndWait = std::chrono::milliseconds(30000);

// Bytes of a chunk of `size` that fit the open range current ... end; 0 once it is past.
std::uint32_t TakenLength(const DownloadItem& item, std::size_t size) {
    // The limit is computed in 64 bits so that an end of 0xFFFFFFFF does not wrap. Example:
    // current 900, end 999, a 300-byte chunk gives limit 1000 and takes 100.
    const std::uint64_t limit = std::uint64_t{item.end} + 1;
    if (item.current > limit) {
        return 0;
    }
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(size, limit - item.current));
}

int LoggedThreadNumber(std::thread& thread) {
    // The handle is cut to 32 bits for the log only, the same cut BeginDownloadItem uses for
    // threadId.
    return static_cast<int>(static_cast<std::uint32_t>(thread.native_handle()));
}

}  // namespace

// The item and the parser of its answer's headers. The thread's task holds it through a
// shared_ptr, so it lives as long as the curl callbacks that point at it.
struct TransferLoop::BlockTransfer {
    DownloadItem& item;
    BlockAnswer answer;
};

struct BlockTransferCallbacks {
    // Only the body of an answer with the asked bytes is written; any other ends the transfer.
    static std::size_t Write(char* data, std::size_t size, std::size_t count, void* target) {
        auto* transfer = static_cast<TransferLoop::BlockTransfer*>(target);
        // Returning less than was handed in makes curl end the transfer with a write error.
        if (!transfer->answer.Taken()) {
            return 0;
        }
        return transfer->item.owner->ReceiveBlockData(transfer->item, data, size * count);
    }
    static std::size_t Header(char* line, std::size_t size, std::size_t count, void* target) {
        auto* transfer = static_cast<TransferLoop::BlockTransfer*>(target);
        // A refused header line returns 0, which ends the transfer before any body is written.
        return transfer->answer.OnHeaderLine(line, size * count) ? size * count : 0;
    }
    // Stopped or handed-on transfers end here even when no data comes.
    static int Progress(void* target, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
        // The target here is the item itself, not a BlockTransfer: BeginDownloadItem sets
        // progressTarget to &item. A nonzero return aborts the curl transfer.
        const auto* item = static_cast<const DownloadItem*>(target);
        const int status = item->status;
        return status == E_Status_StopByDispatch || status == E_Status_Fail ||
                       item->owner->run_.stopped
                   ? 1
                   : 0;
    }
};

TransferLoop::~TransferLoop() {
    dispatcher_.Join();
    // Once the dispatcher has ended and the download is stopped, no transfer starts any more.
    std::vector<TransferThread> threads;
    {
        std::lock_guard<std::mutex> lock(run_.lock);
        // The threads are taken out under the lock but joined outside it. An ending transfer takes
        // run_.lock in RunTransfer and CheckFinish, so joining under the lock could wait forever.
        threads.swap(threads_);
    }
    for (TransferThread& transfer : threads) {
        // The future belongs to the thread's packaged_task and becomes ready once RunTransfer has
        // returned.
        if (transfer.ended.wait_for(kThreadEndWait) != std::future_status::ready) {
            // Leaving it would let it write into freed memory: wait on, and say so.
            LogLine("Download_Internal : transfer thread(%d) still running after 30 s.\n",
                    LoggedThreadNumber(transfer.thread));
        }
        transfer.thread.join();
    }
}

HRESULT TransferLoop::InitDownload() {
    bool nothingToFetch = false;
    {
        std::lock_guard<std::mutex> lock(run_.lock);
        if (run_.stopped) {
            return E_ABORT;
        }
        const std::vector<std::string> mirrorUrls = run_.mirrors.MirrorUrls();
        const int mirrors = static_cast<int>(mirrorUrls.size());
        if (mirrors < 1) {
            run_.results.errorCode = DownloadUrlCountError;
            return E_INVALIDARG;
        }
        const int transfersEach = run_.mirrors.TransfersEach();
        // Example: 3 mirrors with 2 transfers each plan 6 transfers.
        run_.targetTransferCount = mirrors * transfersEach;
        run_.running = true;
        const std::vector<ByteRange> missing = run_.target.Image().IncompleteSpans();
        // A resume is anything other than one missing span covering the whole file. Example: total
        // 1000 with missing {0-999} gives a fresh split. A total above 0 with nothing missing is a
        // resume with nothing to fetch.
        const bool resumed = run_.total > 0 && !(missing.size() == 1 &&
                                                 missing.front() == ByteRange{0, run_.total - 1});
        if (!resumed) {
            run_.downloaded = 0;
            for (const int id : run_.ranges.SplitRoundRobin(run_.total, mirrorUrls, transfersEach,
                                                            CurrentTick())) {
                BeginDownloadItem(run_.ranges.At(id));
            }
        } else {
            StartMissingRanges(missing, mirrorUrls);
            nothingToFetch = missing.empty();
        }
        int dispatcherThread = 0;
        if (!dispatcher_.Start(dispatcherThread)) {
            // Without its supervisor the download would never end on a failed transfer.
            run_.running = false;
            run_.results.errorCode = DispatchFailError;
            return E_FAIL;
        }
        LogLine("Download_InitDownload : start download dispatch, thread(%d).\n", dispatcherThread);
    }
    if (nothingToFetch) {
        // CheckFinish takes run_.lock itself, so it is called only after the scope above has
        // released it.
        CheckFinish(nullptr);  // every block was kept: the check ends the download at once
    }
    return S_OK;
}

void TransferLoop::StartMissingRanges(const std::vector<ByteRange>& missing,
                                      const std::vector<std::string>& mirrorUrls) {
    std::uint64_t missingBytes = 0;
    for (const ByteRange& span : missing) {
        missingBytes += std::uint64_t{span.last} - span.first + 1;
    }
    // Example: total 10000000 with 3000000 bytes missing starts downloaded at 7000000.
    run_.downloaded = static_cast<std::uint32_t>(run_.total - missingBytes);
    const std::vector<ByteRange> ranges = PlanRanges(missing, run_.targetTransferCount);
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        DownloadItem item;
        // Range i goes to mirror i mod the number of mirrors, as in the round-robin split.
        item.url = mirrorUrls[i % mirrorUrls.size()];
        item.start = item.current = ranges[i].first;
        item.end = ranges[i].last;
        item.lastDataTick = item.startTick = CurrentTick();
        BeginDownloadItem(run_.ranges.Insert(item));
    }
}

HRESULT TransferLoop::BeginDownloadItem(DownloadItem& item) {
    // Threads that have ended are reaped first, so threads_ holds only live transfers and those
    // still ending.
    JoinEndedTransfers();
    BlockTransferOptions options;
    options.url = item.url;
    options.start = item.start;
    options.end = item.end;
    options.manifestSize = static_cast<std::uint32_t>(run_.manifest.size);
    // The answer is told the expected range only when the transfer asks for one; otherwise it gets
    // nullopt.
    auto transfer = std::make_shared<BlockTransfer>(BlockTransfer{
        item, BlockAnswer(AsksForRange(options) ? std::optional<ByteRange>({item.start, item.end})
                                                : std::nullopt)});
    options.write = &BlockTransferCallbacks::Write;
    options.writeTarget = transfer.get();
    options.header = &BlockTransferCallbacks::Header;
    options.headerTarget = transfer.get();
    options.progress = &BlockTransferCallbacks::Progress;
    options.progressTarget = &item;
    options.proxy = run_.proxy.Get();
    options.share = run_.share.Handle();
    // A null handle still gets a thread: RunTransfer logs it and returns.
    CURL* handle = CreateBlockTransfer(options);
    item.transfer = handle;
    item.result = 0;
    item.file = run_.target.Descriptor();
    item.owner = this;
    try {
        std::packaged_task<void()> work(
            [this, transfer, handle] { RunTransfer(*transfer, handle); });
        TransferThread started;
        started.ended = work.get_future();
        started.thread = std::thread(std::move(work));
        item.threadId = static_cast<std::uint32_t>(started.thread.native_handle());
        threads_.push_back(std::move(started));
    } catch (const std::system_error&) {
        curl_easy_cleanup(handle);
        item.transfer = nullptr;
        item.status = E_Status_Fail;  // the dispatcher hands its range on
        return E_FAIL;
    }
    LogLine("Download_BeginDownloadItem : id(%d) thread(%d).\n", item.id,
            static_cast<int>(item.threadId));
    return S_OK;
}

// Ended threads are moved to the back, in their order, by polling each future with a zero wait, so
// nothing blocks here.
void TransferLoop::JoinEndedTransfers() {
    const auto ended =
        std::stable_partition(threads_.begin(), threads_.end(), [](const TransferThread& transfer) {
            return transfer.ended.wait_for(std::chrono::seconds(0)) != std::future_status::ready;
        });
    // Their work is done: each join only waits for the thread's own exit.
    for (auto thread = ended; thread != threads_.end(); ++thread) {
        thread->thread.join();
    }
    threads_.erase(ended, threads_.end());
}

void TransferLoop::RunTransfer(BlockTransfer& transfer, void* handle) {
    DownloadItem& item = transfer.item;
    if (handle == nullptr) {
        LogLine("Download_Internal Error : pItem curl == NULL.\n");
        return;
    }
    item.status = E_Status_Runing;
    // The blocking transfer runs without the lock; the callbacks take it for each chunk.
    int result = curl_easy_perform(static_cast<CURL*>(handle));
    curl_easy_cleanup(static_cast<CURL*>(handle));
    if (transfer.answer.Refused()) {
        LogLine("Download_Internal : ID(%d) answer refused, status(%d).\n", item.id,
                transfer.answer.Status());
    }
    if (result == CURLE_OK && !transfer.answer.Taken()) {
        // A transfer curl calls successful but whose answer was never taken wrote nothing, so it
        // counts as failed.
        result = CURLE_WRITE_ERROR;  // nothing of it was written: its range is not done
    }
    {
        std::lock_guard<std::mutex> lock(run_.lock);
        item.result = result;
        item.finishTick = CurrentTick();
        // The status changes only from E_Status_Runing. An item the dispatcher marked
        // E_Status_StopByDispatch is logged below as finished, not as an error.
        item.status.Replace(E_Status_Runing, result == CURLE_OK ? E_Status_Succeed : E_Status_Fail);
    }
    // This is called after the lock is released, since CheckFinish takes it itself.
    CheckFinish(&item);
    if (result == CURLE_OK || item.status == E_Status_StopByDispatch) {
        LogLine("Download_Internal Finish (%d).\n", item.id);
    } else {
        LogLine("Download_Internal ERROR ID(%d), Result(%d).\n", item.id, result);
    }
}

// Runs on the transfer thread for each body chunk and returns what the Write callback hands back
// to curl.
std::size_t TransferLoop::ReceiveBlockData(DownloadItem& item, const char* data, std::size_t size) {
    std::unique_lock<std::mutex> lock(run_.lock);
    std::uint32_t taken = TakenLength(item, size);
    DownloadImage& image = run_.target.Image();
    // Bytes being digested are read without the lock; rewriting them waits (overlaps are rare).
    while (image.IsBeingDigested(item.current, taken)) {
        digestStored_.wait(lock);
        // taken is computed again after each wait, because the dispatcher may have cut item.end
        // while the lock was released.
        taken = TakenLength(item, size);
    }
    const std::uint32_t position = item.current;
    const std::size_t written = WriteData(data, taken, position);
    item.current += taken;
    const std::uint32_t now = CurrentTick();
    // Speed is the chunk's bytes over the time since the last data. Example: 16384 bytes 8 ms
    // after gives 2048000 bytes a second. Chunks in the same tick are skipped, so there is no
    // division by zero.
    if (now != item.lastDataTick) {
        item.speed =
            static_cast<std::uint32_t>(std::uint64_t{taken} * 1000 / (now - item.lastDataTick));
        item.lastDataTick = now;
    }
    DigestCompletedBlocks(lock, position, taken);
    // The range is closed once current passes end+1, which happens only when end was cut below
    // current. Returning 0 then, or less than the chunk, ends the transfer.
    const bool rangeOpen = item.current <= std::uint64_t{item.end} + 1;
    lock.unlock();
    // Notifications are delivered after the lock is released.
    run_.notifier.Deliver();
    return rangeOpen ? written : 0;
}

// Entered and left with the lock held. Each claim marks its block as being digested;
// ReceiveBlockData waits on digestStored_ before rewriting those bytes. The MD5 is computed
// unlocked so that other transfers can write meanwhile.
void TransferLoop::DigestCompletedBlocks(std::unique_lock<std::mutex>& lock, std::uint32_t position,
                                         std::uint32_t length) {
    DownloadImage& image = run_.target.Image();
    while (std::optional<DownloadImage::BlockClaim> claim =
               image.ClaimCompletedBlock(position, length)) {
        lock.unlock();
        const Md5Digest digest = Md5OfBuffer(claim->bytes.get() + claim->offset, claim->length);
        lock.lock();
        image.StoreDigest(*claim, digest);
        // Wakes writers that were waiting for this block's digest to be stored.
        digestStored_.notify_all();
    }
}

// Called with run_.lock held. Writes nothing once the download has stopped running.
std::size_t TransferLoop::WriteData(const char* data, std::uint32_t n, std::uint32_t position) {
    if (!run_.running) {
        return 0;
    }
    // Never past the end of the file, whatever a range says.
    n = position < run_.total ? std::min(n, run_.total - position) : 0;
    run_.target.Image().Write(position, data, n);
    // Bytes written again, by repairs or by merged spans, would count twice, so the count is
    // capped at total.
    run_.downloaded = static_cast<std::uint32_t>(
        std::min<std::uint64_t>(std::uint64_t{run_.downloaded} + n, run_.total));
    run_.notifier.Queue(NotifyProgress, static_cast<int>(run_.downloaded),
                        static_cast<int>(run_.total));
    return n;
}

// item is null when InitDownload finds nothing to fetch.
void TransferLoop::CheckFinish(DownloadItem* item) {
    LogLine("Download_CheckFinish.\n");
    {
        std::lock_guard<std::mutex> lock(run_.lock);
        if (item != nullptr) {
            // Cleared here, with the check, so that "no transfer left" always means checked.
            item->transfer = nullptr;
            // The item itself cannot travel in an int: 0 stands for it.
            run_.notifier.Queue(NotifyItemEnded, item->id, 0);
        }
        // While any item still has a transfer, only the end-phase hand-on runs. The digest check
        // waits until none is left.
        if (const std::optional<int> waiting = run_.ranges.FirstWithTransfer()) {
            LogLine("Download_CheckFinish : continue. now wait (%d).\n", *waiting);
            if (run_.running) {
                HandOnLaggards();
            }
        } else if (run_.target.Image().Exists() && run_.running) {
            // A 0 without digestMismatch means bad blocks went to repair items; their own ends
            // bring the check back here.
            if (CheckHash()) {
                FinishDownload();
            } else if (run_.digestMismatch) {
                // The dispatcher's end check reports the failure.
                run_.results.errorCode = CheckHashError;
                run_.running = false;
                run_.runningEnded.notify_all();
            }
        }
    }
    run_.notifier.Deliver();
}

void TransferLoop::FinishDownload() {
    LogLine("Download_CheckFinish : Finish download.\n");
    // Called under run_.lock. The file is closed and unmapped before the finish is reported.
    run_.target.Close();
    run_.results.state = DownloadFinished;
    run_.running = false;
    run_.notifier.Queue(NotifyFinished, static_cast<int>(run_.downloaded),
                        static_cast<int>(run_.total));
    run_.runningEnded.notify_all();
}

void TransferLoop::HandOnLaggards() {
    for (const HandOnResult& handOn : run_.ranges.HandOnLaggards(run_.CurrentProgress())) {
        // Each result's item is already in the table; it only needs its transfer started.
        DownloadItem& rest = run_.ranges.At(handOn.item);
        LogLine("Download_Dispatch : end phase, start(%d), end(%d) to ID(%d) (%s).\n",
                static_cast<int>(rest.start), static_cast<int>(rest.end), rest.id,
                rest.url.c_str());
        run_.mirrors.NoteCdnUse(handOn.cdn);
        BeginDownloadItem(rest);
    }
}

// Returns 1 when the file passes and 0 otherwise, including when repairs were started.
int TransferLoop::CheckHash() {
    const DownloadCfg& manifest = run_.manifest;
    DownloadImage& image = run_.target.Image();
    if (image.Exists()) {
        const std::vector<ByteRange> badBlocks =
            image.FindBadBlocks(manifest.wholeFileDigest, manifest.blockDigests);
        if (badBlocks.empty()) {
            return PassesWithoutBadBlocks() ? 1 : 0;
        }
        for (const ByteRange& block : badBlocks) {
            if (const std::optional<std::string> mirror =
                    run_.ranges.NoteBadBlock(block.first, block.last)) {
                LogLine("Download_CheckHash : start(%d), end(%d) served bad by (%s).\n",
                        static_cast<int>(block.first), static_cast<int>(block.last),
                        mirror->c_str());
            }
        }
        // Bad blocks are attributed before the check is closed, so writers since the last check
        // count. Repair items are inserted after it, so they count as writers for the next one.
        run_.ranges.NoteCheckDone();
        for (const ByteRange& block : badBlocks) {
            RepairData(block.first, block.last);
            run_.repairMode = true;
        }
        return 0;
    }
    // With no image, the file on disk is digested whole.
    struct stat info {};
    Md5Digest digest;
    if (stat(manifest.targetPath.c_str(), &info) != 0 ||
        !Md5OfFile(ToWide(manifest.targetPath), digest)) {
        return 0;
    }
    return Md5UpperHex(digest) == manifest.wholeFileDigest ? 1 : 0;
}

bool TransferLoop::PassesWithoutBadBlocks() {
    DownloadImage& image = run_.target.Image();
    // The file passes when the block digests cover the whole image, or when the whole-file digest
    // matches.
    if (image.CoveredBy(run_.manifest.blockDigests.size()) ||
        image.HasWholeDigest(run_.manifest.wholeFileDigest)) {
        return true;
    }
    // Bytes that no block digest covers and a whole-file digest that differs: nothing tells
    // which bytes to fetch again, and the file must not pass.
    LogLine(
        "Download_CheckHash : the whole-file digest differs and no block digest covers the "
        "rest.\n");
    run_.digestMismatch = true;
    return false;
}

HRESULT TransferLoop::RepairData(std::uint32_t first, std::uint32_t last) {
    const std::optional<MirrorPick> pick =
        run_.ranges.PickRepairMirror(first, last, run_.mirrors.CdnFallbackUrl());
    // With no mirror left, or with the bytes asked for ten times, the repair URL is cleared and
    // nothing is started.
    if (!pick) {
        LogLine("Download_RepairData : GetBestURL error, start(%d), end(%d).\n",
                static_cast<int>(first), static_cast<int>(last));
        run_.results.repairUrl.Set("");
        return E_INVALIDARG;
    }
    run_.mirrors.NoteCdnUse(pick->cdn);
    run_.results.repairUrl.Set(pick->url);
    DownloadItem& repair = run_.ranges.InsertRepair(pick->url, first, last, CurrentTick());
    LogLine("Download_RepairData : GetBestURL Info, start(%d), end(%d), ID(%d).\n",
            static_cast<int>(first), static_cast<int>(last), repair.id);
    return BeginDownloadItem(repair);
}

}  // namespace norvik
