#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace norvik {

// The resource that holds the setup's own copy of the 7-Zip console.
inline constexpr char kSevenZipResourceType[] = "BIN";
inline constexpr int kSevenZipResourceId = 601;

// Where the machine keeps a 7-Zip console, in the order they are tried (never a PATH search).
inline const std::vector<std::string> kMachineSevenZipPrograms = {
    "/usr/bin/7zz", "/usr/lib/p7zip/7z", "/usr/bin/7z"};

// Where a 7-Zip console can come from, in the order they are tried: the setup's own copy (a
// program image), then the machine's programs by absolute path.
struct SevenZipSources {
    const unsigned char* image = nullptr;  // null: this build carries none
    std::size_t imageSize = 0;
    std::vector<std::string> machinePrograms;
};

// The copy embedded in this program (when it was built with one) and the machine's programs.
SevenZipSources BuiltInSevenZipSources();

}  // namespace norvik
