#include "platform/process/SealedProgram.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>

#include "platform/process/ProgramOutput.h"
#include "tests/support/TemporaryFolder.h"

namespace norvik {
namespace {

std::string ImageOf(const std::string& path) {
    return testing::ReadTextFile(path);
}

SealedProgram Seal(const std::string& image, const char* name) {
    return SealedProgram(reinterpret_cast<const unsigned char*>(image.data()), image.size(), name);
}

// A shell started from sealed memory: its words arrive as given, its input is /dev/null, it runs
// in the folder asked for, and no descriptor of the setup (the image's own included) reaches it.
TEST(SealedProgramTest, RunsFromSealedMemoryWithNothingOfTheCallerOpen) {
    const SealedProgram shell = Seal(ImageOf("/bin/sh"), "sh");
    ASSERT_TRUE(shell.IsReady()) << shell.Error();
    const int image = shell.Descriptor();
    EXPECT_EQ(fcntl(image, F_GET_SEALS), F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
    EXPECT_NE(fcntl(image, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_EQ(pwrite(image, "x", 1, 0), -1);
    EXPECT_EQ(errno, EPERM);
    EXPECT_NE(ftruncate(image, 0), 0);

    constexpr int kLeaked = 9;
    const int opened = open("/dev/null", O_RDONLY);  // deliberately inheritable
    ASSERT_EQ(dup2(opened, kLeaked), kLeaked);
    close(opened);
    std::string output;
    const int exitCode = RunSealedProgramForOutput(
        image, "sh",
        {"-c", "printf '%s|' \"$0\" \"$1\"; read answer; pwd; ls -l /proc/$$/fd; exit 5", "zero",
         "two words"},
        "/usr", [&output](const char* bytes, std::size_t count) { output.append(bytes, count); });
    close(kLeaked);
    EXPECT_EQ(exitCode, 5);
    EXPECT_EQ(output.rfind("zero|two words|/usr\n", 0), 0u) << output;
    EXPECT_NE(output.find("0 -> /dev/null"), std::string::npos) << output;
    EXPECT_EQ(output.find(" 9 -> "), std::string::npos) << output;
    EXPECT_EQ(output.find("memfd"), std::string::npos) << output;
}

TEST(SealedProgramTest, ImagesThatCannotRunGiveNotRun) {
    const struct {
        const char* what;
        std::string image;
    } cases[] = {
        {"not a program", "not a program at all"},
        // Its interpreter would open it by a name that the close-on-exec image no longer has.
        {"a script", "#!/bin/sh\nexit 0\n"},
    };
    for (const auto& c : cases) {
        const SealedProgram program = Seal(c.image, "probe");
        ASSERT_TRUE(program.IsReady()) << c.what;
        EXPECT_EQ(RunSealedProgramForOutput(program.Descriptor(), "probe", {}, "", nullptr),
                  kProgramNotRun)
            << c.what;
    }
    const SealedProgram empty = Seal("", "empty");
    EXPECT_FALSE(empty.IsReady());
    EXPECT_NE(empty.Error(), 0);
    EXPECT_EQ(RunSealedProgramForOutput(-1, "none", {}, "", nullptr), kProgramNotRun);
}

}  // namespace
}  // namespace norvik
