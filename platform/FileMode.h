#pragma once

#include <sys/types.h>

#include <string>

namespace norvik {

// Sets the permission bits of a regular file. A link at the path is refused, never followed, so
// a link planted in a user's folder cannot hand its target new rights.
bool SetRegularFileMode(const std::string& path, mode_t mode);

}  // namespace norvik
