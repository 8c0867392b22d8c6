#pragma once

#include <string>

namespace norvik {

// The path with every link, "." and ".." resolved, as the kernel would reach it; empty when
// something along it does not exist.
std::string ResolvedPath(const std::string& path);

}  // namespace norvik
