#pragma once

#include <string>

#include "package/SevenZipOutputReader.h"
#include "package/SevenZipSources.h"

namespace norvik {

// The absolute path of the machine's 7-Zip console program ("7zz" of Debian's 7zip, else a
// "7z"), or empty when there is none. Never looked up through PATH.
std::string FindSevenZipProgram();

// Makes sure a 7-Zip console can run before anything depends on it: the setup's own copy, else
// the machine's 7zz or 7z, each run once with a command that changes nothing. The first that
// answers is remembered for the rest of the process; a fallback to the machine's program is
// logged. When none runs, logs one line saying so, returns false and looks again next time.
// True at once while a stand-in runner is in use.
bool CheckSevenZipCanRun();

// Whether extractions may hand the console a whole file holding an archive, for it to find the
// archive where it lies: only the setup's own copy, whose way of finding it is known, and
// stand-in runners (which stand for it) are given that.
bool SevenZipReadsInPlace();

// Replaces where the console comes from for the rest of the process and forgets the console
// chosen so far (tests).
void UseSevenZipSources(const SevenZipSources& sources);

// Runs a 7-Zip console command with the console CheckSevenZipCanRun chose: argv[0] names the
// caller, argv[1...] are the command and its switches. The hooks receive the run's events with
// context (nothing when context is null): progress as the completed percentage, errors as the
// codes of I7zFileInfoCallback.h. Returns the console's exit code (0 done, 1 warnings, 2 fatal,
// also when no console runs, 7 command line, 8 memory, 255 break).
int Run7zConsole(int argc, const char* const* argv, void* context, SevenZipErrorHook errorHook,
                 SevenZipProgressHook progressHook);

// A stand-in with Run7zConsole's contract.
using SevenZipRunner = int (*)(int argc, const char* const* argv, void* context,
                               SevenZipErrorHook errorHook, SevenZipProgressHook progressHook);

// Replaces the console that extractions run for the rest of the process (tests and fuzzing look
// at the archive an unpack hands over without extracting it); nullptr restores Run7zConsole.
void UseSevenZipRunner(SevenZipRunner runner);

// Runs the extraction console in use: Run7zConsole unless UseSevenZipRunner replaced it.
int RunSevenZip(int argc, const char* const* argv, void* context, SevenZipErrorHook errorHook,
                SevenZipProgressHook progressHook);

}  // namespace norvik
