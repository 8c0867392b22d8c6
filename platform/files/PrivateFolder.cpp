/*
 * Makes a fresh private folder only under a parent that root alone controls, except that the
 * parent may be sticky.
 */
#include "platform/files/PrivateFolder.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "platform/KernelRandom.h"
#include "platform/files/PathWalk.h"

namespace norvik {
namespace {

constexpr int kMaxTries = 100;

}  // namespace

std::string MakePrivateFolder(const std::string& parent, int& error) {
    // Only then can nobody rename the new folder away and plant something in its place.
    if (!IsRootControlledFolder(parent, true)) {
        error = EACCES;
        return {};
    }
    // "/tmp" becomes "/tmp/"; an empty parent stays empty, so the name is relative to the working
    // folder.
    const std::string prefix = parent.empty() || parent.back() == '/' ? parent : parent + "/";
    for (int attempt = 0; attempt < kMaxTries; ++attempt) {
        std::uint64_t random = 0;
        if (!FillKernelRandom(&random, sizeof random)) {
            error = EAGAIN;
            return {};
        }
        char name[24];
        // Zero-padded to 16 digits for all 64 bits; the 24-byte buffer holds them and the zero.
        std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(random));
        const std::string folder = prefix + name;
        // mkdir fails with EEXIST on any existing name, a link included, so a returned folder was
        // always made by this call.
        if (mkdir(folder.c_str(), 0700) == 0) {
            error = 0;
            return folder + "/";
        }
        // Only a taken name is worth another try; any other error ends the loop.
        if (errno != EEXIST) {
            error = errno;
            return {};
        }
    }
    error = EEXIST;
    return {};
}

}  // namespace norvik
