#pragma once

#include <string>

namespace norvik {

// An integer from an INI file: section and key compare without regard to case; a missing file
// (or anything but a regular file of at most 64 KiB), section or key gives defaultValue; a value
// that does not start with a number reads 0.
int ReadIniInteger(const std::string& path, const std::string& section, const std::string& key,
                   int defaultValue);

}  // namespace norvik
