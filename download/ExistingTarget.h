#pragma once

#include <cstdint>
#include <string>

namespace norvik {

// Whether the download target already on disk is the manifest's file (its size, and its
// whole-file digest in upper-case hex). The machine steps digest the bytes they take again, so
// nothing later trusts this answer.
bool ExistingTargetMatches(const std::string& targetPath, std::int64_t size,
                           const std::string& wholeFileDigest);

}  // namespace norvik
