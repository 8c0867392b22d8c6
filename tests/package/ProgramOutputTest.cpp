/*
 * Checks RunProgramForOutput. It passes standard output and standard error to one callback, runs
 * the program in the given folder and returns its exit code. It returns kProgramNotRun when the
 * program cannot start, or when it ends by a signal instead of exiting.
 */
#include "platform/process/ProgramOutput.h"

#include <gtest/gtest.h>

namespace norvik {
namespace {

TEST(ProgramOutputTest, HandsOverBothStreamsAndTheExitCode) {
    std::string output;
    // "read" meets the end of standard input at once instead of waiting.
    const int exitCode = RunProgramForOutput(
        "/bin/sh", {"-c", "printf out; printf err >&2; read answer; pwd; exit 3"}, "/usr",
        [&output](const char* bytes, std::size_t count) { output.append(bytes, count); });
    EXPECT_EQ(exitCode, 3);
    // out and err arrive in the order they were written, and pwd printing /usr shows that the
    // folder argument was used.
    EXPECT_EQ(output, "outerr/usr\n");
}

TEST(ProgramOutputTest, ProgramsThatCannotRunOrDoNotEndByThemselvesGiveNotRun) {
    const struct {
        const char* program;
        std::vector<std::string> arguments;
        const char* folder;
    } cases[] = {
        {"sh", {"-c", "exit 0"}, ""},
        {"/no/such/program", {}, ""},
        {"/bin/sh", {"-c", "exit 0"}, "/no/such/folder"},
        {"/bin/sh", {"-c", "kill -9 $$"}, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunProgramForOutput(c.program, c.arguments, c.folder, nullptr), kProgramNotRun)
            << c.program << " " << c.folder;
    }
}

}  // namespace
}  // namespace norvik
