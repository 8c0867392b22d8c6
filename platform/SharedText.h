#pragma once

#include <mutex>
#include <string>

namespace norvik {

// A process-wide text written by one thread and read by others: a reader sees the old or the
// new text whole, never a mix.
class SharedText {
  public:
    std::string Get() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return text_;
    }
    void Set(const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex_);
        text_ = text;
    }

  private:
    mutable std::mutex mutex_;
    std::string text_;
};

}  // namespace norvik
