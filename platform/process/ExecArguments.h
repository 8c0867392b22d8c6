#pragma once

#include <string>
#include <vector>

namespace norvik {

// The argument words of a program started without a shell: its path first, then its arguments.
std::vector<std::string> ProgramAndArguments(const std::string& program,
                                             const std::vector<std::string>& arguments);

// The null-ended pointer list exec and posix_spawn take; valid while texts lives unchanged.
std::vector<char*> PointersOf(std::vector<std::string>& texts);

}  // namespace norvik
