#pragma once

#include <mutex>
#include <vector>

#include "download/DownloadTypes.h"

namespace norvik {

// Hands a download's notifications to its callback: queued under the download lock where they
// happen, delivered after it is let go, one at a time and in the order they happened.
class DownloadNotifier {
  public:
    explicit DownloadNotifier(std::mutex& downloadLock) : lock_(downloadLock) {}

    // Keeps a copy of the callback; set it before the download starts.
    void SetCallback(const DownloadCallback& callback) { callback_ = callback; }
    // Queues a notification. Call with the download lock held.
    void Queue(int kind, int a, int b) { pending_.push_back({kind, a, b}); }
    // Calls the callback for every queued notification, in order, one at a time and with no lock
    // held; while another thread is delivering, that thread delivers these too. Call without the
    // lock.
    void Deliver();

  private:
    struct Notification {
        int kind;
        int a;
        int b;
    };

    std::mutex& lock_;
    DownloadCallback callback_;
    std::vector<Notification> pending_;
    bool delivering_ = false;
};

}  // namespace norvik
