#pragma once

#include <chrono>
#include <functional>

namespace norvik {

inline constexpr int kReportAttempts = 10;
inline constexpr std::chrono::milliseconds kReportAttemptPause{500};

// Calls attempt until it answers true, at most `attempts` times, sleeping `pause` after each
// failed attempt but the last; whether one succeeded. The statistics-start thread and the
// close handling run their reports through it.
bool SendWithRetries(const std::function<bool()>& attempt, int attempts = kReportAttempts,
                     std::chrono::milliseconds pause = kReportAttemptPause);

}  // namespace norvik
