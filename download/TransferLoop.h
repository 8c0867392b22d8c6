#pragma once

#include <condition_variable>
#include <cstdint>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "download/Dispatcher.h"
#include "download/DownloadItem.h"
#include "download/DownloadRun.h"
#include "platform/StatusCodes.h"

namespace norvik {

// The transfers of one download and their threads: one blocking ranged transfer per item, each
// on a thread of its own, writing what it receives into the target; the check, once no transfer
// is left, that ends the download or fetches its bad blocks again; and the dispatcher that
// supervises them. Calls marked so are made with the download lock held.
class TransferLoop {
  public:
    explicit TransferLoop(DownloadRun& run) : run_(run), dispatcher_(run, *this) {}
    // Waits for the dispatcher, then up to 30 s for each transfer thread; the download must have
    // been stopped.
    ~TransferLoop();
    TransferLoop(const TransferLoop&) = delete;
    TransferLoop& operator=(const TransferLoop&) = delete;

    // Splits the file round-robin over the mirror list (transfers per mirror, 2 by default), or
    // only the bytes of the blocks an earlier run did not leave, starts one transfer per range and
    // the dispatch thread. E_INVALIDARG without mirrors, E_ABORT after Stop. Takes the lock.
    HRESULT InitDownload();
    // Starts the item's ranged transfer on a thread of its own. Lock held.
    HRESULT BeginDownloadItem(DownloadItem& item);
    // 1 when the image has the whole-file digest, or every listed block its digest and the
    // listed blocks cover the file; otherwise starts a repair of every listed block that differs
    // (noting the mirror that served it bad) and returns 0. Lock held.
    int CheckHash();
    // Starts the end phase's hand-ons, if it is time for them. Lock held.
    void HandOnLaggards();
    // Joins the transfer threads whose work has ended. Lock held.
    void JoinEndedTransfers();

  private:
    // A transfer thread and the sign that its work has ended.
    struct TransferThread {
        std::thread thread;
        std::future<void> ended;
    };
    // A block transfer's item and the judgement of its answer, which its callbacks share.
    struct BlockTransfer;
    // libcurl's write, header and progress callbacks of a block transfer.
    friend struct BlockTransferCallbacks;

    // Cuts the missing spans into ranges for the planned transfers, round-robin over the mirrors,
    // and starts them; the kept bytes count as downloaded. Lock held.
    void StartMissingRanges(const std::vector<ByteRange>& missing,
                            const std::vector<std::string>& mirrorUrls);
    void RunTransfer(BlockTransfer& transfer, void* handle);
    // Bytes of a received chunk that the item takes, and writes them. Takes the lock.
    std::size_t ReceiveBlockData(DownloadItem& item, const char* data, std::size_t size);
    // Digests the blocks a write completed, without the lock. Lock held.
    void DigestCompletedBlocks(std::unique_lock<std::mutex>& lock, std::uint32_t position,
                               std::uint32_t length);
    // Writes n bytes at position into the target (clipped to the file); the bytes written (0 when
    // the download is not running). Lock held.
    std::size_t WriteData(const char* data, std::uint32_t n, std::uint32_t position);
    // Ends an item's transfer: checks, once no transfer is left, whether the download is complete
    // and verified. Takes the lock.
    void CheckFinish(DownloadItem* item);
    // Ends a verified download: the file closed as checked, DownloadFinished and NotifyFinished.
    // Lock held.
    void FinishDownload();
    // When no listed block differs: whether the block digests cover the whole image or the
    // whole-file digest matches; otherwise notes a mismatch nothing can repair. Lock held.
    bool PassesWithoutBadBlocks();
    // Fetches bytes first ... last again from the fastest mirror that has not served them bad,
    // away from that of the item covering them (else the CDN fallback, setting the using-CDN
    // flag); E_INVALIDARG when there is none. Lock held.
    HRESULT RepairData(std::uint32_t first, std::uint32_t last);

    DownloadRun& run_;
    Dispatcher dispatcher_;
    // Wakes writers waiting for a block digest.
    std::condition_variable digestStored_;
    std::vector<TransferThread> threads_;
};

}  // namespace norvik
