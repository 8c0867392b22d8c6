/*
 * Calls a send callback until it succeeds or the allowed number of attempts runs out, pausing
 * between failures.
 */
#include "telemetry/ReportRetry.h"

#include <thread>

namespace norvik {

bool SendWithRetries(const std::function<bool()>& attempt, int attempts,
                     std::chrono::milliseconds pause) {
    for (int made = 1; made <= attempts; ++made) {
        if (attempt()) {
            return true;
        }
        // No pause after the last failure, so 10 attempts with 500 ms pauses wait at most 4.5 s in
        // all.
        if (made < attempts) {
            std::this_thread::sleep_for(pause);
        }
    }
    return false;
}

}  // namespace norvik
