#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace norvik {

// Receives a program's output as it comes, in pieces of any size.
using OutputReceiver = std::function<void(const char* bytes, std::size_t count)>;

inline constexpr int kProgramNotRun = -1;

// Runs the program at its absolute path with the given arguments and waits for it to end:
// standard input from /dev/null, standard output and standard error both handed to receiver on
// the calling thread, never through a shell or a PATH search. An empty workingFolder keeps the
// caller's. Returns the exit code, or kProgramNotRun when the program could not be started or
// did not end by itself (killed by a signal).
int RunProgramForOutput(const std::string& program, const std::vector<std::string>& arguments,
                        const std::string& workingFolder, const OutputReceiver& receiver);

// As RunProgramForOutput, for a program image held open as programFd (a SealedProgram): started
// from the descriptor itself (fexecve), with name as its argument 0. No descriptor of the caller
// above 2 reaches the program, programFd included.
int RunSealedProgramForOutput(int programFd, const std::string& name,
                              const std::vector<std::string>& arguments,
                              const std::string& workingFolder, const OutputReceiver& receiver);

}  // namespace norvik
