/*
 * Formats a byte count with strict thresholds, so exactly 1048576 bytes reads 1024.00KB and
 * exactly 1024 reads 1024Byte.
 */
#include "ui/SizeText.h"

#include <cstdio>

namespace norvik {

std::string FormatSize(std::uint64_t bytes) {
    char text[64];
    if (bytes > 1048576) {
        std::snprintf(text, sizeof text, "%.2fMB", static_cast<double>(bytes) / 1048576.0);
    } else if (bytes > 1024) {
        std::snprintf(text, sizeof text, "%.2fKB", static_cast<double>(bytes) / 1024.0);
    } else {
        std::snprintf(text, sizeof text, "%dByte", static_cast<int>(bytes));
    }
    return text;
}

}  // namespace norvik
