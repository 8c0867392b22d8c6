/*
 * Provides the system clocks: whole seconds from CurrentTick divided by 1000 (12999 gives 12), and
 * local time through localtime_r.
 */
#include "telemetry/ReportClock.h"

#include "platform/MonotonicTick.h"

namespace norvik {
namespace {

class SystemClock : public IReportClock {
  public:
    std::int64_t NowSeconds() const override { return CurrentTick() / 1000; }
    std::tm LocalNow() const override {
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        return local;
    }
};

}  // namespace

std::shared_ptr<const IReportClock> SystemReportClock() {
    // Built once on first call; every caller shares the same object.
    static const std::shared_ptr<const IReportClock> clock = std::make_shared<SystemClock>();
    return clock;
}

}  // namespace norvik
