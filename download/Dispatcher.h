#pragma once

#include <mutex>
#include <thread>

#include "download/DownloadItem.h"
#include "download/RangeTable.h"

namespace norvik {

struct DownloadRun;
class TransferLoop;

// The dispatch thread of a download: every 2 s while the download runs it hands the rest of
// failed transfers to other mirrors, moves stalled ones, splits the largest remainder when a
// transfer finished early and starts the end phase's hand-ons; when the download has stopped it
// makes the end check that reports a failed download once.
class Dispatcher {
  public:
    Dispatcher(DownloadRun& run, TransferLoop& transfers) : run_(run), transfers_(transfers) {}

    // Starts the thread; false when it cannot start. threadNumber: the thread, for the log.
    bool Start(int& threadNumber);
    // Waits for the thread, if it was started.
    void Join();

  private:
    void Run();
    // One pass over the items present now; false when it ended the download. Lock held (it is
    // released during the 20 ms pauses).
    bool Pass(std::unique_lock<std::mutex>& lock);
    // Starts the item a hand-on rule made, settling the old one after a 20 ms pause.
    void StartHandOn(std::unique_lock<std::mutex>& lock, const HandOnResult& handOn);
    // Running cleared with DispatchFailError, or RepairFailError after a repair.
    void FailDispatch(const DownloadItem* item);

    DownloadRun& run_;
    TransferLoop& transfers_;
    std::thread thread_;
};

}  // namespace norvik
