#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace norvik {

// Runs icon refreshes on a thread of its own, one after another in the order they were asked
// for, so that whoever asks waits for neither their pauses nor the desktop's tools. Each refresh
// runs holdIconSize; rebuildCaches runs after a refresh that no other is waiting behind, since
// the later refresh's rebuild would find the same entries.
class IconRefresher {
  public:
    IconRefresher(std::function<void()> holdIconSize, std::function<void()> rebuildCaches);
    // Runs every refresh asked for so far, then ends the thread.
    ~IconRefresher();
    IconRefresher(const IconRefresher&) = delete;
    IconRefresher& operator=(const IconRefresher&) = delete;

    // Asks for one more refresh and returns at once.
    void Post();
    // Returns once every refresh asked for so far has run, its rebuild included.
    void WaitUntilIdle();

  private:
    void Run();

    std::function<void()> holdIconSize_;
    std::function<void()> rebuildCaches_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int waiting_ = 0;  // asked for, not yet started
    bool busy_ = false;
    bool ending_ = false;
    std::thread thread_;  // last, so that it starts once everything it reads is in place
};

}  // namespace norvik
