#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace norvik {

// The words of a parameter text, split on blanks (no quoting rules: no shell ever reads it).
std::vector<std::string> SplitParameters(const std::string& parameters);

// Starts the program at its absolute path with the given arguments, in a session of its own,
// standard input from /dev/null, never through a shell or a PATH search, with the setup's own
// rights and the environment of ProgramEnvironment for its account (nothing else of the setup's).
// Returns the process id, or -1 when it could not be started (relative path, missing program,
// failed exec).
pid_t StartProgram(const std::string& program, const std::vector<std::string>& arguments,
                   const std::string& workingFolder);

// Starts the program as StartProgram does, in the root folder (which every user may enter), and
// waits for it to end, at most limit; a program still running then is ended at once. Its exit code,
// or -1 when it did not start or did not end by itself.
int RunProgramToEnd(const std::string& program, const std::vector<std::string>& arguments,
                    std::chrono::milliseconds limit);

}  // namespace norvik
