/*
 * Formats report times with snprintf into 64-byte buffers: a broken-down local time, with the year
 * and month adjusted from tm's offsets, and a second count split into hours, minutes and seconds.
 */
#include "text/ReportTexts.h"

#include <cinttypes>
#include <cstdio>

namespace norvik {

std::string FormatLocalTime(const std::tm& localTime) {
    char text[64];
    std::snprintf(text, sizeof(text), "%d-%02d-%02d_%02d:%02d:%02d", localTime.tm_year + 1900,
                  localTime.tm_mon + 1, localTime.tm_mday, localTime.tm_hour, localTime.tm_min,
                  localTime.tm_sec);
    return text;
}

std::string FormatDuration(std::int64_t seconds) {
    if (seconds < 0) {
        return std::string();
    }
    char text[64];
    // Example: 3725 seconds gives 01:02:05, and 90000 seconds gives 25:00:00.
    std::snprintf(text, sizeof(text), "%02" PRId64 ":%02" PRId64 ":%02" PRId64, seconds / 3600,
                  seconds % 3600 / 60, seconds % 60);
    return text;
}

}  // namespace norvik
