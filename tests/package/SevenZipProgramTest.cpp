/*
 * Tests how a 7-Zip program is chosen and used for extraction. The copy this test program carries
 * comes first, then the machine's programs in the listed order, and no program at all when none
 * starts and answers as 7-Zip. SourcesOf wraps an image and a list of paths into SevenZipSources.
 * UseSevenZipSources installs them as shared state that CheckSevenZipCanRun and UnpackSetupFile
 * then draw on, so the fixture puts the built-in sources back after every test. The last test
 * hides the usual program folders in a private mount namespace to show that the carried copy
 * extracts alone.
 */
#include "package/SevenZipProgram.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>

#include "package/SevenZipConsole.h"
#include "package/UnpackSetupFile.h"
#include "platform/TextCodec.h"
#include "tests/package/PackageTestSupport.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

namespace norvik {
namespace {

using testing::LogCapture;
using testing::MakeFolders;
using testing::ReadTextFile;

const testing::Bytes kShellUninstaller = {'#', '!', '/', 'b', 'i', 'n', '/', 's', 'h', '\n'};

// The image points into the caller's string, so that string must outlive the returned sources. An
// empty string gives a null image, which stands for a build with no own copy.
SevenZipSources SourcesOf(const std::string& image, std::vector<std::string> machinePrograms) {
    SevenZipSources sources;
    sources.image = image.empty() ? nullptr : reinterpret_cast<const unsigned char*>(image.data());
    sources.imageSize = image.size();
    sources.machinePrograms = std::move(machinePrograms);
    return sources;
}

// lstat does not follow links, so a place that is only a link (for example /bin where it points
// into /usr) is not counted and is not mounted over.
bool IsRealFolder(const char* path) {
    struct stat info {};
    return lstat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// Whether some folder of PATH holds a 7zz or a 7z.
bool PathHasSevenZip() {
    // An unset PATH reads as empty, gives no folders and so yields false. Besides 7zz and 7z, an
    // executable 7za also counts.
    std::stringstream folders(std::getenv("PATH") != nullptr ? std::getenv("PATH") : "");
    for (std::string folder; std::getline(folders, folder, ':');) {
        for (const char* name : {"/7zz", "/7z", "/7za"}) {
            if (access((folder + name).c_str(), X_OK) == 0) {
                return true;
            }
        }
    }
    return false;
}

class SevenZipChoiceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        MakeFolders(folder_ / "tmp");
        // Points TMPDIR at a folder inside this test's own folder, so anything staged during a run
        // lands there.
        environment_.Set("TMPDIR", folder_ / "tmp");
        // machine_ is looked up when the fixture is constructed, before SetUp, so finding no
        // machine 7zz stops every test here.
        ASSERT_FALSE(machine_.empty()) << "the tests make their archives with the machine's 7zz";
    }
    // UseSevenZipSources changes state that later tests share, so the built-in sources are
    // restored even when a test fails.
    void TearDown() override { UseSevenZipSources(BuiltInSevenZipSources()); }

    HRESULT Unpack(const std::string& package, const std::string& program) {
        return UnpackSetupFile(ToWide(package).c_str(), nullptr, ToWide(program).c_str(), true,
                               true);
    }

    // Declared before the members that join paths onto it, because members are initialised in
    // declaration order.
    testing::TemporaryFolder folder_;
    testing::ScopedEnvironment environment_;
    const std::string machine_ = FindSevenZipProgram();
    const std::string product_ = folder_ / "product";
    const std::string package_ = folder_ / "setup.exe";
    LogCapture log_;
};

TEST_F(SevenZipChoiceTest, OwnCopyFirstThenTheMachinesProgramsInOrderThenNone) {
    const SevenZipSources builtIn = BuiltInSevenZipSources();
    ASSERT_NE(builtIn.image, nullptr) << "this test program carries the console";
    const std::string ownCopy(reinterpret_cast<const char*>(builtIn.image), builtIn.imageSize);
    const std::string notAProgram = "not a program";
    // /bin/true starts and exits without printing anything, so it runs but cannot answer as 7-Zip.
    const std::string quietProgram = ReadTextFile("/bin/true");
    const std::string missing = folder_ / "nowhere/7zz";
    struct Case {
        const char* what;
        const std::string& image;
        std::vector<std::string> machinePrograms;
        std::string chosen;  // "own", a path, or empty for none
        std::string refusal;
    };
    // refusal names why the own copy was passed over and stays empty when the own copy is used. A
    // missing path in the machine list is skipped in favour of the next one. When every candidate
    // fails, the reason given is still the own copy's.
    const Case cases[] = {
        {"own copy", ownCopy, {machine_}, "own", ""},
        {"own copy, nothing on the machine", ownCopy, {}, "own", ""},
        {"no own copy", "", {missing, machine_}, machine_, "not in this build"},
        {"own copy no program", notAProgram, {machine_}, machine_, "it does not start"},
        {"own copy not 7-Zip", quietProgram, {machine_}, machine_, "it does not answer as 7-Zip"},
        {"nothing runs", notAProgram, {missing, "/bin/false"}, "", "it does not start"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string refusal;
        const std::unique_ptr<SevenZipProgram> program =
            ChooseSevenZipProgram(SourcesOf(c.image, c.machinePrograms), refusal);
        EXPECT_EQ(refusal, c.refusal);
        if (c.chosen.empty()) {
            EXPECT_EQ(program, nullptr);
            continue;
        }
        ASSERT_NE(program, nullptr);
        EXPECT_EQ(program->IsOwnCopy(), c.chosen == "own");
        // The own copy has no path on the machine, so its Path is expected to be empty.
        EXPECT_EQ(program->Path(), c.chosen == "own" ? "" : c.chosen);
    }
}

// Nothing runs: one clear line; once 7-Zip is there the next check finds it and keeps it.
TEST_F(SevenZipChoiceTest, CheckSaysWhenNothingRunsAndLooksAgainNextTime) {
    const std::string notAProgram = "not a program";
    const std::string later = folder_ / "later/7zz";
    // Nothing exists at later yet, so neither the broken image nor the listed path can run.
    UseSevenZipSources(SourcesOf(notAProgram, {later}));
    EXPECT_FALSE(CheckSevenZipCanRun());
    EXPECT_EQ(log_.Messages(),
              std::vector<std::string>{"7-Zip : none can run here: the setup's own copy cannot (it "
                                       "does not start), and the machine has no 7zz or 7z that "
                                       "runs.\n"});

    MakeFolders(folder_ / "later");
    // A link to the machine's program now appears at the listed path, and the next check must find
    // it.
    ASSERT_EQ(symlink(machine_.c_str(), later.c_str()), 0);
    EXPECT_TRUE(CheckSevenZipCanRun());
    EXPECT_TRUE(CheckSevenZipCanRun());
    const std::string fallback =
        "7-Zip : the setup's own copy cannot run (it does not start); using " + later + ".\n";
    // Two successful checks log the fallback line only once, so the program found is kept rather
    // than chosen again on each check.
    EXPECT_EQ(log_.Count(fallback), 1);
    // With the machine's program in use, the archive is not read in place.
    EXPECT_FALSE(SevenZipReadsInPlace());
}

TEST_F(SevenZipChoiceTest, MachinesProgramExtractsWhenTheOwnCopyCannotRun) {
    testing::MakeProductFolder(product_);
    testing::MakePackage(product_, kShellUninstaller, package_);
    const std::string notAProgram = "not a program";
    // The image is plain text, so the own copy cannot start and the unpack has to go through the
    // machine's 7zz.
    UseSevenZipSources(SourcesOf(notAProgram, {machine_}));
    const std::string program = folder_ / "program";
    ASSERT_EQ(Unpack(package_, program), S_OK) << GetUnpackErrorName();
    EXPECT_TRUE(testing::SameFiles(product_, program));
    EXPECT_TRUE(log_.Has("7-Zip : the setup's own copy cannot run (it does not start); using " +
                         machine_ + ".\n"));
}

// In a private mount namespace where /usr/bin (and with it /bin) and p7zip's folder are empty,
// the setup still extracts with the copy it carries.
TEST_F(SevenZipChoiceTest, OwnCopyExtractsWithNoSevenZipOnTheMachine) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "a private mount namespace needs root";
    }
    testing::MakeProductFolder(product_);
    testing::MakePackage(product_, kShellUninstaller, package_);
    const std::string empty = folder_ / "empty";
    MakeFolders(empty);
    const std::string program = folder_ / "program";
    // The threadsafe style starts a fresh run of the test binary for the child instead of only
    // forking the current process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in a child process, so the mounts stay out of the host namespace and its
    // distinct exit codes tell which step failed. Making every mount private keeps the bind mounts
    // from spreading back to the parent namespace.
    EXPECT_EXIT(
        {
            if (unshare(CLONE_NEWNS) != 0 ||
                mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
                // std::_Exit ends the child at once, without running destructors such as the
                // temporary folder's.
                std::_Exit(10);
            }
            for (const char* place : {"/usr/bin", "/usr/lib/p7zip", "/usr/local/bin", "/bin"}) {
                // Binding the empty folder over a real folder hides its programs, but only inside
                // this namespace.
                if (IsRealFolder(place) &&
                    mount(empty.c_str(), place, nullptr, MS_BIND, nullptr) != 0) {
                    std::_Exit(11);
                }
            }
            if (!FindSevenZipProgram().empty() || PathHasSevenZip()) {
                // Some 7-Zip is still reachable here, and an extraction now would prove nothing
                // about the own copy.
                std::_Exit(12);
            }
            UseSevenZipSources(BuiltInSevenZipSources());
            const bool extracted =
                Unpack(package_, program) == S_OK && testing::SameFiles(product_, program);
            std::_Exit(extracted ? 0 : 13);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace norvik
