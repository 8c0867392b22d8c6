/*
 * Runs 7-Zip as a separate console program and turns its output and exit code into calls to the
 * error and progress hooks. RunSevenZip uses a runner installed by UseSevenZipRunner if there is
 * one, and Run7zConsole otherwise. Run7zConsole rejects arguments that could name other places and
 * takes the program from ChosenProgram. That program is cached in ConsoleChoice until
 * UseSevenZipSources replaces the sources. It adds -bsp1, streams the output through
 * SevenZipOutputReader, and then reports any exit code the output left unexplained.
 */
#include "package/SevenZipConsole.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "package/I7zFileInfoCallback.h"
#include "package/SevenZipProgram.h"
#include "system/InstallLog.h"

namespace norvik {
namespace {

// 7-Zip's exit codes: 0 success, 1 warning, 2 fatal error, 7 command-line error, 8 out of memory,
// 255 stopped by the user.
constexpr int kExitFatal = 2;
constexpr int kExitCommandLine = 7;
constexpr int kExitOutOfMemory = 8;
constexpr int kExitBreak = 255;

// Atomic so it can be read and set without taking the choice mutex.
std::atomic<SevenZipRunner> runnerInUse{nullptr};

// The console of the process, chosen once it first ran.
struct ConsoleChoice {
    std::mutex mutex;
    SevenZipSources sources = BuiltInSevenZipSources();
    std::shared_ptr<const SevenZipProgram> program;
};

ConsoleChoice& Choice() {
    // A function-local static, built on first use.
    static ConsoleChoice choice;
    return choice;
}

// The remembered console, else the first of the sources that runs; null when none does.
std::shared_ptr<const SevenZipProgram> ChosenProgram() {
    ConsoleChoice& choice = Choice();
    std::lock_guard<std::mutex> lock(choice.mutex);
    if (choice.program != nullptr) {
        return choice.program;
    }
    std::string ownCopyRefusal;
    // A null result is not remembered, so each later call tries the sources again and logs again.
    choice.program = ChooseSevenZipProgram(choice.sources, ownCopyRefusal);
    if (choice.program == nullptr) {
        LogLine(
            "7-Zip : none can run here: the setup's own copy cannot (%s), and the machine has "
            "no 7zz or 7z that runs.\n",
            ownCopyRefusal.c_str());
    } else if (!choice.program->IsOwnCopy()) {
        LogLine("7-Zip : the setup's own copy cannot run (%s); using %s.\n", ownCopyRefusal.c_str(),
                choice.program->Path().c_str());
    }
    return choice.program;
}

bool IsExecutableFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
           access(path.c_str(), X_OK) == 0;
}

// 7-Zip reads '*' in "-o" as the archive's name and wildcards in archive names as patterns,
// so such a run could read or write other places than the ones named.
bool NamesAnotherPlace(const std::vector<std::string>& arguments) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // The archive is the second argument, after the command such as "x", unless that argument
        // is a switch.
        const bool isArchive = i == 1 && argument[0] != '-';
        if ((isArchive && argument.find_first_of("*?") != std::string::npos) ||
            (argument.rfind("-o", 0) == 0 && argument.find('*') != std::string::npos)) {
            return true;
        }
    }
    return false;
}

void ReportError(void* context, SevenZipErrorHook errorHook, std::int32_t code) {
    if (context != nullptr && errorHook != nullptr) {
        errorHook(context, code);
    }
}

// The engine's own event for a failed run that its output did not already explain.
void ReportExitCode(int exitCode, bool sawArchiveErrors, void* context,
                    SevenZipErrorHook errorHook) {
    // Success and warnings report nothing.
    if (exitCode == 0 || exitCode == 1) {
        return;
    }
    // A command-line error reports the same event as arguments rejected before the run.
    if (exitCode == kExitBreak || exitCode == kExitCommandLine) {
        ReportError(context, errorHook, k7zUserBreak);
    } else if (exitCode == kExitOutOfMemory) {
        ReportError(context, errorHook, k7zOutOfMemory);
    } else if (!sawArchiveErrors) {
        ReportError(context, errorHook, k7zSystemError);
    }
}

}  // namespace

std::string FindSevenZipProgram() {
    for (const std::string& candidate : kMachineSevenZipPrograms) {
        if (IsExecutableFile(candidate)) {
            return candidate;
        }
    }
    return {};
}

bool CheckSevenZipCanRun() {
    return runnerInUse != nullptr || ChosenProgram() != nullptr;
}

bool SevenZipReadsInPlace() {
    // An installed runner always counts as reading in place; otherwise only the setup's own copy
    // does.
    if (runnerInUse != nullptr) {
        return true;
    }
    const std::shared_ptr<const SevenZipProgram> program = ChosenProgram();
    return program != nullptr && program->IsOwnCopy();
}

void UseSevenZipSources(const SevenZipSources& sources) {
    ConsoleChoice& choice = Choice();
    std::lock_guard<std::mutex> lock(choice.mutex);
    choice.sources = sources;
    choice.program.reset();
}

int Run7zConsole(int argc, const char* const* argv, void* context, SevenZipErrorHook errorHook,
                 SevenZipProgressHook progressHook) {
    std::vector<std::string> arguments;
    // argv[0] is skipped, and null arguments become empty strings.
    for (int i = 1; i < argc; ++i) {
        arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
    }
    if (arguments.empty() || NamesAnotherPlace(arguments)) {
        ReportError(context, errorHook, k7zUserBreak);
        return kExitCommandLine;
    }
    const std::shared_ptr<const SevenZipProgram> program = ChosenProgram();
    if (program == nullptr) {
        ReportError(context, errorHook, k7zSystemError);
        return kExitFatal;
    }
    // -bsp1 sends progress percentages to standard output, where the reader parses them.
    arguments.emplace_back("-bsp1");
    SevenZipOutputReader reader(context, errorHook, progressHook);
    const int exitCode = program->Run(arguments, [&reader](const char* bytes, std::size_t count) {
        reader.Consume(bytes, count);
    });
    reader.Finish();
    const int result = exitCode == kProgramNotRun ? kExitFatal : exitCode;
    ReportExitCode(result, reader.SawArchiveErrors(), context, errorHook);
    return result;
}

void UseSevenZipRunner(SevenZipRunner runner) {
    runnerInUse = runner;
}

int RunSevenZip(int argc, const char* const* argv, void* context, SevenZipErrorHook errorHook,
                SevenZipProgressHook progressHook) {
    // Read once so that a runner change made at the same moment cannot come between the check and
    // the call.
    const SevenZipRunner runner = runnerInUse;
    return (runner != nullptr ? runner : Run7zConsole)(argc, argv, context, errorHook,
                                                       progressHook);
}

}  // namespace norvik
