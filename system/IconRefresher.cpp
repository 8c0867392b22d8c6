/*
 * Post counts a request, Run takes requests one at a time with the mutex released around the
 * callbacks, and WaitUntilIdle waits for the count and busy_ to clear.
 */
#include "system/IconRefresher.h"

namespace norvik {

IconRefresher::IconRefresher(std::function<void()> holdIconSize,
                             std::function<void()> rebuildCaches)
    : holdIconSize_(std::move(holdIconSize)),
      rebuildCaches_(std::move(rebuildCaches)),
      thread_([this] { Run(); }) {}

IconRefresher::~IconRefresher() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ending_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void IconRefresher::Post() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        ++waiting_;
    }
    changed_.notify_all();
}

void IconRefresher::WaitUntilIdle() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return waiting_ == 0 && !busy_; });
}

void IconRefresher::Run() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // Pending requests are checked before ending_, so the destructor's wake-up still runs
        // every refresh already posted.
        changed_.wait(lock, [this] { return waiting_ > 0 || ending_; });
        if (waiting_ == 0) {
            return;
        }
        --waiting_;
        // busy_ keeps WaitUntilIdle from returning once waiting_ has dropped to zero but this
        // refresh still runs.
        busy_ = true;
        lock.unlock();
        holdIconSize_();
        lock.lock();
        // A Post during holdIconSize_ leaves waiting_ above zero, so this pass skips the rebuild
        // and the later one does it; three posts at once give three holds and one rebuild.
        const bool last = waiting_ == 0;
        lock.unlock();
        if (last) {
            rebuildCaches_();
        }
        lock.lock();
        busy_ = false;
        changed_.notify_all();
    }
}

}  // namespace norvik
