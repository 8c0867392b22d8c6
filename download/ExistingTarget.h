#pragma once

#include <cstdint>
#include <string>

namespace norvik {

// Whether the download target already on disk is the manifest's file (its size, and its
// whole-file digest in upper-case hex). The file that counts is remembered as checked
// (CheckedFiles.h), so the unpack later reads exactly these bytes. Run as root, a file that others
// could still change (the user's own copy from an earlier run) counts only through a copy made on
// the way: its bytes go, digest taken as they pass, into a new file of the setup's own that takes
// the name over.
bool ExistingTargetMatches(const std::string& targetPath, std::int64_t size,
                           const std::string& wholeFileDigest);

}  // namespace norvik
