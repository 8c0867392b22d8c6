#pragma once

#include <cstdint>
#include <ctime>
#include <string>

namespace norvik {

// "%d-%02d-%02d_%02d:%02d:%02d" of a local time: year, month, day, hour, minute, second.
std::string FormatLocalTime(const std::tm& localTime);

// "%02d:%02d:%02d" of a number of seconds (hours not wrapped); empty for a negative number.
std::string FormatDuration(std::int64_t seconds);

}  // namespace norvik
