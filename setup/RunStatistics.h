#pragma once

#include <functional>
#include <memory>
#include <thread>

#include "telemetry/InstallStatistics.h"

namespace norvik {

// Makes the run's statistics record from its creation values; null for none.
using StatisticsMaker =
    std::function<std::unique_ptr<InstallStatistics>(const StatisticsCreation& creation)>;

// A maker of records that post to this build's statistics service.
StatisticsMaker ServiceStatisticsMaker();

// The run's statistics record and the thread that sends its start report.
class RunStatistics {
  public:
    RunStatistics() = default;
    // Waits for the start report's thread.
    ~RunStatistics();
    RunStatistics(const RunStatistics&) = delete;
    RunStatistics& operator=(const RunStatistics&) = delete;

    // Makes the record and sends its start report, up to 10 attempts, on a thread of its own.
    void Start(const StatisticsMaker& maker, const StatisticsCreation& creation);
    // The record; null before Start or when the maker made none.
    InstallStatistics* Record() const { return record_.get(); }
    // The final report with the close record, up to 10 attempts, on the calling thread.
    void SendFinalReport(const CloseRecord& close);
    // Lets the start report's thread run on by itself while the process ends.
    void Release();

  private:
    std::unique_ptr<InstallStatistics> record_;
    std::thread startThread_;
};

}  // namespace norvik
