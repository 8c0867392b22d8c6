#pragma once

#include <functional>
#include <memory>

namespace norvik {

// Hands work to the UI thread on behalf of an owner that the work refers to: work still waiting
// when the poster is destroyed is dropped. Destroy the poster on the UI thread, so that nothing
// it posted can be running then.
class UiThreadPoster {
  public:
    UiThreadPoster() : alive_(std::make_shared<char>()) {}
    UiThreadPoster(const UiThreadPoster&) = delete;
    UiThreadPoster& operator=(const UiThreadPoster&) = delete;

    // Runs work on the UI thread, after the work posted before it; any thread.
    void Post(std::function<void()> work) const;

  private:
    std::shared_ptr<char> alive_;
};

}  // namespace norvik
