#pragma once

#include <string>

namespace norvik {

// A new install id: 32 lower-case hexadecimal digits, the MD5 of 256 little-endian 32-bit values
// from 0 to 32767 drawn from a generator seeded anew for every call.
std::string MakeInstallId();

}  // namespace norvik
