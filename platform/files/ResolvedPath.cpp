/*
 * Asks realpath for the resolved path in a PATH_MAX buffer, empty text when it fails.
 */
#include "platform/files/ResolvedPath.h"

#include <climits>
#include <cstdlib>

namespace norvik {

std::string ResolvedPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

}  // namespace norvik
