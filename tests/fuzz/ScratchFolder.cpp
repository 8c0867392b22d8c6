/*
 * Gives each fuzz target a private folder made by mkdtemp, in memory when /dev/shm is a directory
 * and in /tmp otherwise.
 */
#include "tests/fuzz/ScratchFolder.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace norvik::fuzzing {

ScratchFolder::ScratchFolder() {
    struct stat info {};
    const bool inMemory = stat("/dev/shm", &info) == 0 && S_ISDIR(info.st_mode);
    std::string pattern = std::string(inMemory ? "/dev/shm" : "/tmp") + "/norvik-fuzz-XXXXXX";
    // mkdtemp fills in the six X's in place and creates the folder; with no folder there is
    // nothing to run, so the process aborts.
    if (mkdtemp(pattern.data()) == nullptr) {
        std::abort();
    }
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing.
    std::filesystem::remove_all(path_, ignored);
}

void WriteBytes(const std::string& path, const void* bytes, std::size_t size) {
    // Truncating means a short input leaves nothing behind from a longer earlier one.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
}

}  // namespace norvik::fuzzing
