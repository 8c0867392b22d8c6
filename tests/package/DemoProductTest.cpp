#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "package/UnpackSetupFile.h"
#include "platform/TextCodec.h"
#include "platform/process/ProcessLauncher.h"
#include "platform/process/ProgramOutput.h"
#include "system/ProductPrograms.h"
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
    const std::string arguments = ComposeInstallArguments(true, "0123abcd", true, 12);
    EXPECT_EQ(RunProgramForOutput(mainProgram, SplitParameters(arguments), "", nullptr), 0);
    EXPECT_EQ(ReadTextFile(program + "/install-run.txt"),
              "/install /add_plan /ID:0123abcd /new /time:12\n");

    const pid_t running = StartProgram(mainProgram, SplitParameters(kInstallModeSwitch), "", false);
    ASSERT_GT(running, 0);
    usleep(200 * 1000);
    EXPECT_EQ(waitpid(running, nullptr, WNOHANG), 0) << "it should still run";
    kill(running, SIGTERM);
    int status = 0;
    ASSERT_EQ(waitpid(running, &status, 0), running);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    EXPECT_EQ(RunProgramForOutput(program + "/" + kUninstallerName, SplitParameters(kSilentSwitch),
                                  "", nullptr),
              0);
    EXPECT_FALSE(PathExists(program));
}

}  // namespace
}  // namespace norvik
