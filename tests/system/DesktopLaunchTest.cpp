#include "system/DesktopLaunch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include "platform/TextCodec.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/Waiting.h"

namespace norvik {
namespace {

TEST(DesktopLaunchTest, StartsTheProductWithItsParametersInTheGivenFolder) {
    testing::TemporaryFolder folder;
    chmod(folder.Path().c_str(), 0777);
    // A stand-in product that tells who ran it, where, and with what.
    const std::string product = folder / "product";
    testing::WriteTextFile(product,
                           "#!/bin/sh\n{ id -u; pwd; printf '%s|' \"$@\"; } > ran.tmp\n"
                           "mv ran.tmp ran\n");
    chmod(product.c_str(), 0755);
    testing::ScopedEnvironment environment;
    environment.Set("SUDO_UID", "65534");
    const std::wstring directory = ToWide(folder.Path());
    ASSERT_TRUE(RunAsDesktopUser(ToWide(product), L" --installmode  /x", &directory, 1));
    ASSERT_TRUE(testing::WaitUntil([&folder] { return testing::PathExists(folder / "ran"); },
                                   std::chrono::seconds(5), std::chrono::milliseconds(10)));
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    // Run by root, the product gets the desktop user's rights, not the setup's.
    const std::string uid = geteuid() == 0 ? "65534" : std::to_string(geteuid());
    EXPECT_EQ(testing::ReadTextFile(folder / "ran"),
              uid + "\n" + folder.Path() + "\n--installmode|/x|");
    EXPECT_FALSE(RunAsDesktopUser(L"/no/such/product", L"", nullptr, 1));
}

}  // namespace
}  // namespace norvik
