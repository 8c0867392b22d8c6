/*
 * Owns the run's statistics record. It sends the start report on a background thread and the final
 * report on the caller's thread, both through SendWithRetries.
 */
#include "setup/RunStatistics.h"

#include "telemetry/ReportRetry.h"

namespace norvik {

StatisticsMaker ServiceStatisticsMaker() {
    return [](const StatisticsCreation& creation) {
        return std::make_unique<InstallStatistics>(creation);
    };
}

RunStatistics::~RunStatistics() {
    if (startThread_.joinable()) {
        startThread_.join();
    }
}

void RunStatistics::Start(const StatisticsMaker& maker, const StatisticsCreation& creation) {
    // A null maker or a null result means no record and no thread, and later calls then do
    // nothing.
    record_ = maker ? maker(creation) : nullptr;
    if (record_) {
        startThread_ = std::thread([record = record_.get()] {
            SendWithRetries([record] { return record->SendStartReport(); });
        });
    }
}

void RunStatistics::SendFinalReport(const CloseRecord& close) {
    if (record_) {
        SendWithRetries([this, &close] { return record_->SendFinalReport(close); });
    }
}

void RunStatistics::Release() {
    if (startThread_.joinable()) {
        startThread_.detach();
    }
}

}  // namespace norvik
