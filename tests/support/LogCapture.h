#pragma once

#include <string>
#include <vector>

namespace norvik::testing {

// Collects every message of the install log while it lives (one at a time per process).
class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The messages so far, in the order they were logged.
    std::vector<std::string> Messages() const;
    // How often exactly this message was logged.
    int Count(const std::string& message) const;
    bool Has(const std::string& message) const { return Count(message) > 0; }
};

}  // namespace norvik::testing
