/*
 * Formats byte counts with strict thresholds: 1024 gives "1024Byte", 1536 gives "1.50KB", exactly
 * 1048576 gives "1024.00KB", and negative counts take the Byte branch.
 */
#include "text/FormatSize.h"

#include <cinttypes>
#include <cstdio>

namespace norvik {

std::string FormatSize(std::int64_t bytes) {
    constexpr std::int64_t kKiB = 1024;
    constexpr std::int64_t kMiB = 1024 * 1024;
    char text[64];
    if (bytes > kMiB) {
        std::snprintf(text, sizeof(text), "%.2fMB", static_cast<double>(bytes) / kMiB);
    } else if (bytes > kKiB) {
        std::snprintf(text, sizeof(text), "%.2fKB", static_cast<double>(bytes) / kKiB);
    } else {
        std::snprintf(text, sizeof(text), "%" PRId64 "Byte", bytes);
    }
    return text;
}

}  // namespace norvik
