#pragma once

#include <cstdint>
#include <ctime>
#include <memory>

namespace norvik {

// The two clocks the reports read: the run clock for durations and the local wall clock for
// the "localtime" texts.
class IReportClock {
  public:
    virtual ~IReportClock() = default;
    // Whole seconds of the millisecond tick.
    virtual std::int64_t NowSeconds() const = 0;
    virtual std::tm LocalNow() const = 0;
};

// The system's clocks.
std::shared_ptr<const IReportClock> SystemReportClock();

}  // namespace norvik
