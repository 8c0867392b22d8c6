#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace norvik {

// The words of a parameter text, split on blanks (no quoting rules: no shell ever reads it).
std::vector<std::string> SplitParameters(const std::string& parameters);

// Starts the program at its absolute path with the given arguments, standard input from
// /dev/null, never through a shell or a PATH search. With asDesktopUser, a root-run setup starts
// it as the desktop user (groups, uid, HOME, USER) when there is one. Returns the process id,
// or -1 when it could not be started (relative path, missing program, failed exec).
pid_t StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& workingFolder, bool asDesktopUser);

}  // namespace norvik
