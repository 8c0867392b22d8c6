/*
 * Runs the demo product end to end: it is packed with BuildSetupFile, unpacked with
 * UnpackSetupFile and run the way the setup runs it, and then removed by its own uninstaller. Each
 * test builds into a temporary folder, with TMPDIR pointed there, and unpacks into folders below
 * it. The first test runs the main program once with install arguments and once as a long-running
 * process that it stops, then uninstalls silently. The second test installs into folders that
 * already hold files of their own, and into folders whose uninstall.list it spoils. It then checks
 * the uninstaller's output and the folder contents for what was removed and what was kept.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "package/UnpackSetupFile.h"
#include "platform/TextCodec.h"
#include "platform/process/ProcessLauncher.h"
#include "platform/process/ProgramOutput.h"
#include "system/ProductPrograms.h"
#include "tests/package/PackageTestSupport.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tools/packager/SetupFileBuilder.h"

namespace norvik {
namespace {

using testing::PathExists;
using testing::ReadTextFile;

// The demo product goes through the whole road: packed, unpacked, run as the setup runs it,
// and removed by its own uninstaller.
TEST(DemoProductTest, PacksInstallsRunsAndUninstalls) {
    testing::TemporaryFolder folder;
    testing::ScopedEnvironment environment;
    // Programs that honor TMPDIR write their scratch files inside the temporary folder, which is
    // removed with it.
    environment.Set("TMPDIR", folder.Path());
    PackageDescription description;
    description.productFolder = NORVIK_DEMO_PRODUCT;
    description.uninstallerFile = NORVIK_DEMO_UNINSTALLER;
    description.outputFile = folder / "NorvikZentaroDownloader_x86.exe";
    description.folderName = "Norvik Zentaro Downloader";
    std::string errorText;
    ASSERT_TRUE(BuildSetupFile(description, errorText)) << errorText;
    const std::string program = folder / "opt/Norvik Zentaro Downloader";
    ASSERT_EQ(UnpackSetupFile(ToWide(description.outputFile).c_str(), nullptr,
                              ToWide(program).c_str(), true, true),
              S_OK);

    const std::string mainProgram = ToNarrow(MainExecutablePath(ToWide(program), false));
    // The test expects the main program, run with these split arguments, to leave install-run.txt
    // holding them on one line in the same order. That checks both ComposeInstallArguments and
    // that SplitParameters gives back each argument whole.
    const std::string arguments = ComposeInstallArguments(true, "0123abcd", true, 12);
    EXPECT_EQ(RunProgramForOutput(mainProgram, SplitParameters(arguments), "", nullptr), 0);
    EXPECT_EQ(ReadTextFile(program + "/install-run.txt"),
              "/install /add_plan /ID:0123abcd /new /time:12\n");

    // Started in install mode, the program must keep running. After 200 ms, waitpid with WNOHANG
    // returning 0 means it has not ended yet.
    const pid_t running = StartProgram(mainProgram, SplitParameters(kInstallModeSwitch), "");
    ASSERT_GT(running, 0);
    usleep(200 * 1000);
    EXPECT_EQ(waitpid(running, nullptr, WNOHANG), 0) << "it should still run";
    // SIGTERM stops it and the blocking waitpid reaps it. WIFEXITED is false for a death by
    // signal, so the program must catch SIGTERM and exit with code 0 itself.
    kill(running, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(running, &status, 0), running);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // The uninstaller lies in the install folder under kUninstallerName. With the silent switch it
    // must exit 0 and take the install folder itself away too.
    EXPECT_EQ(RunProgramForOutput(program + "/" + kUninstallerName, SplitParameters(kSilentSwitch),
                                  "", nullptr),
              0);
    EXPECT_FALSE(PathExists(program));
}

// The uninstaller of an install into a folder that held a tool of its own removes exactly what
// its list names and says what it left; without a sound list of its own folder it removes
// nothing at all.
TEST(DemoProductTest, UninstallerRemovesOnlyWhatItsListNames) {
    testing::TemporaryFolder folder;
    testing::ScopedUserHome user(folder / "user");
    testing::ScopedEnvironment environment;
    environment.Set("TMPDIR", folder.Path());
    PackageDescription description;
    description.productFolder = NORVIK_DEMO_PRODUCT;
    description.uninstallerFile = NORVIK_DEMO_UNINSTALLER;
    description.outputFile = folder / "NorvikZentaroDownloader_x86.exe";
    description.folderName = "Norvik Zentaro Downloader";
    std::string errorText;
    ASSERT_TRUE(BuildSetupFile(description, errorText)) << errorText;
    // True only when UnpackSetupFile returns S_OK for the given target folder.
    const auto install = [&](const std::string& program) {
        return UnpackSetupFile(ToWide(description.outputFile).c_str(), nullptr,
                               ToWide(program).c_str(), true, true) == S_OK;
    };
    // Runs the silent uninstaller found in program and gathers both of its output streams into
    // output, which is cleared first so each call's text stands alone. Returns the uninstaller's
    // exit code.
    const auto uninstall = [](const std::string& program, std::string& output) {
        output.clear();
        return RunProgramForOutput(
            program + "/" + kUninstallerName, SplitParameters(kSilentSwitch), "",
            [&output](const char* bytes, std::size_t count) { output.append(bytes, count); });
    };

    // A tool of the folder's own, and a folder of the same name as one of the product's.
    const std::string typed = folder / "srv/tools";
    // These files exist before the install, so the install does not make the folder. The product's
    // own lang folder meets an existing lang that holds own.ini.
    testing::WriteTextFile(typed + "/own-tool", "#!/bin/sh\n");
    testing::WriteTextFile(typed + "/lang/own.ini", "[own]\n");
    ASSERT_TRUE(install(typed));
    std::string output;
    EXPECT_EQ(uninstall(typed, output), 0) << output;
    // Only the names from before the install remain. The product's files are gone, and lang stays
    // because own.ini is still in it.
    EXPECT_EQ(testing::FolderNames(typed), (std::vector<std::string>{"lang", "own-tool"}));
    EXPECT_EQ(testing::FolderNames(typed + "/lang"), std::vector<std::string>{"own.ini"});
    EXPECT_NE(output.find("removed " + typed + "/readme.txt\n"), std::string::npos) << output;
    EXPECT_NE(output.find("removed " + typed + "/lang/de.ini\n"), std::string::npos) << output;
    // A line ending in the lang path would report that folder as removed or handled, which must
    // not happen for a folder the install did not make.
    EXPECT_EQ(output.find(typed + "/lang\n"), std::string::npos) << "not the install's folder";
    EXPECT_NE(output.find("left " + typed + ": it was there before the install\n"),
              std::string::npos)
        << output;

    // Each case spoils a fresh install's list in one way and gives the reason text the uninstaller
    // must print for it.
    struct Case {
        const char* name;
        std::function<void(const std::string& program)> spoil;
        const char* said;
    };
    const Case cases[] = {
        {"no list", [](const std::string& p) { std::remove((p + "/uninstall.list").c_str()); },
         "there is no list of what the install made"},
        {"a list cut short",
         [](const std::string& p) { truncate((p + "/uninstall.list").c_str(), 100); },
         "the list of what the install made is damaged"},
        {"a list others can change",
         [](const std::string& p) { chmod((p + "/uninstall.list").c_str(), 0666); },
         "others than root can change the list of what the install made"},
        {"the uninstaller and list copied elsewhere",
         [&](const std::string& p) {
             // Copies the uninstaller and its list into a sibling folder. The copied list then
             // names the original folder, not the one the copy runs from.
             const std::string copy = p + "-copy";
             testing::MakeFolders(copy);
             for (const char* name : {"uninstall.exe", "uninstall.exe.bin", "uninstall.list"}) {
                 std::filesystem::copy_file(p + "/" + name, copy + "/" + name);
             }
         },
         "the list of what the install made names another folder"},
    };
    int index = 0;
    for (const Case& c : cases) {
        // Each case gets its own folder (opt0, opt1, ...), so one spoiled install cannot affect
        // the next.
        const std::string program = folder / ("opt" + std::to_string(index++) + "/Zentaro");
        ASSERT_TRUE(install(program)) << c.name;
        c.spoil(program);
        // Only the copy case makes program-copy, and then the copied uninstaller is the one that
        // runs.
        const std::string ran =
            testing::PathExists(program + "-copy") ? program + "-copy" : program;
        // A refused uninstall must exit 1, leave the real install folder's names exactly as they
        // were, and keep the uninstaller it ran.
        const std::vector<std::string> before = testing::FolderNames(program);
        EXPECT_EQ(uninstall(ran, output), 1) << c.name;
        EXPECT_NE(output.find(std::string(c.said) + " in " + ran + "; nothing removed"),
                  std::string::npos)
            << c.name << ": " << output;
        EXPECT_EQ(testing::FolderNames(program), before) << c.name;
        EXPECT_TRUE(PathExists(ran + "/uninstall.exe")) << c.name;
    }
}

}  // namespace
}  // namespace norvik
