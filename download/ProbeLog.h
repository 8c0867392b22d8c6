#pragma once

#include <string>
#include <vector>

namespace norvik {

// The log lines of the mirror check's probes. The check probes every mirror at the same time, each
// on a thread of its own that collects its lines, and writes them in mirror order once all are
// done; on any other thread a line goes straight to the log.
void ProbeLogLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// While it lives, ProbeLogLine on this thread appends to lines instead of logging.
class ProbeLogCollector {
  public:
    explicit ProbeLogCollector(std::vector<std::string>& lines);
    ~ProbeLogCollector();
    ProbeLogCollector(const ProbeLogCollector&) = delete;
    ProbeLogCollector& operator=(const ProbeLogCollector&) = delete;

  private:
    std::vector<std::string>* outer_;
};

}  // namespace norvik
