/*
 * Drains the queued notifications outside the download lock, batch by batch, so the callback never
 * runs while the lock is held.
 */
#include "download/DownloadNotifier.h"

namespace norvik {

void DownloadNotifier::Deliver() {
    std::unique_lock<std::mutex> lock(lock_);
    // The delivering thread's loop checks the queue again after each batch, so it delivers these
    // too.
    if (delivering_) {
        return;
    }
    delivering_ = true;
    std::vector<Notification> batch;
    while (!pending_.empty()) {
        batch.swap(pending_);
        lock.unlock();
        for (const Notification& notification : batch) {
            if (callback_) {
                callback_(notification.kind, notification.a, notification.b);
            }
        }
        batch.clear();
        lock.lock();
    }
    delivering_ = false;
}

}  // namespace norvik
