#include "package/SevenZipConsole.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <vector>

#include "package/I7zFileInfoCallback.h"
#include "platform/process/ProgramOutput.h"

namespace norvik {
namespace {

constexpr int kExitFatal = 2;
constexpr int kExitCommandLine = 7;
constexpr int kExitOutOfMemory = 8;
constexpr int kExitBreak = 255;

std::atomic<SevenZipRunner> runnerInUse{nullptr};

bool IsExecutableFile(const char* path) {
    struct stat info {};
    return stat(path, &info) == 0 && S_ISREG(info.st_mode) && access(path, X_OK) == 0;
}

// 7-Zip reads '*' in "-o" as the archive's name and wildcards in archive names as patterns,
// so such a run could read or write other places than the ones named.
bool NamesAnotherPlace(const std::vector<std::string>& arguments) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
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
    if (exitCode == 0 || exitCode == 1) {
        return;
    }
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
    for (const char* candidate : {"/usr/bin/7zz", "/usr/lib/p7zip/7z", "/usr/bin/7z"}) {
        if (IsExecutableFile(candidate)) {
            return candidate;
        }
    }
    return {};
}

int Run7zConsole(int argc, const char* const* argv, void* context, SevenZipErrorHook errorHook,
                 SevenZipProgressHook progressHook) {
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
    }
    if (arguments.empty() || NamesAnotherPlace(arguments)) {
        ReportError(context, errorHook, k7zUserBreak);
        return kExitCommandLine;
    }
    const std::string program = FindSevenZipProgram();
    if (program.empty()) {
        ReportError(context, errorHook, k7zSystemError);
        return kExitFatal;
    }
    arguments.emplace_back("-bsp1");
    SevenZipOutputReader reader(context, errorHook, progressHook);
    const int exitCode = RunProgramForOutput(
        program, arguments, "",
        [&reader](const char* bytes, std::size_t count) { reader.Consume(bytes, count); });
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
    const SevenZipRunner runner = runnerInUse;
    return (runner != nullptr ? runner : Run7zConsole)(argc, argv, context, errorHook,
                                                       progressHook);
}

}  // namespace norvik
