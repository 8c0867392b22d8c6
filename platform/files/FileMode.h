#pragma once

#include <sys/types.h>

#include <string>

namespace norvik {

// Sets the permission bits of a regular file. A link at the path is refused, never followed, so
// a link planted in a user's folder cannot hand its target new rights; run as root, the path is
// reached as every file is (FileAccess.h), so in the user's places only the user's own files
// change.
bool SetRegularFileMode(const std::string& path, mode_t mode);

}  // namespace norvik
