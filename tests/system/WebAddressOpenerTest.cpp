/*
 * Tests OpenWebAddress against a stub opener that records the effective user id and its arguments
 * in "<stub>.ran". The constructor installs the stub through SetWebOpenerProgram, and the
 * destructor puts /usr/bin/xdg-open back. ScopedEnvironment restores any variables a test changes.
 */
#include "system/WebAddressOpener.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/Waiting.h"
#include "tests/system/DesktopUserAccount.h"

namespace norvik {
namespace {

class WebAddressOpenerTest : public ::testing::Test {
  protected:
    WebAddressOpenerTest() {
        // The folder is opened to everyone so the stub can write its .ran file when it runs under
        // another account.
        chmod(folder_.Path().c_str(), 0777);
        testing::WriteTextFile(opener_,
                               "#!/bin/sh\n{ id -u; printf '%s|' \"$@\"; } > \"$0.ran\"\n");
        chmod(opener_.c_str(), 0755);
        SetWebOpenerProgram(opener_);
    }
    ~WebAddressOpenerTest() override { SetWebOpenerProgram("/usr/bin/xdg-open"); }

    testing::TemporaryFolder folder_;
    const std::string opener_ = folder_ / "opener";
    testing::ScopedEnvironment environment_;
};

// The window side opens pages with its own rights: it is the desktop user.
TEST_F(WebAddressOpenerTest, OpensTheAddressAsItsOneArgumentWithTheWindowSidesRights) {
    // A shell would split or run the space, $(id), backticks and ";". The record must show them as
    // one untouched argument.
    const std::string address = "https://www.zentaro.example/a b?x=$(id)&y=`id`;z";
    // When the test runs as root, the window side is played by uid 65534. Otherwise it is played
    // by the test's own user.
    const uid_t windowSide = geteuid() == 0 ? 65534 : geteuid();
    ASSERT_TRUE(testing::RunAsAccount(
        windowSide, 65534, [&] { return OpenWebAddress(address) && !OpenWebAddress(""); }));
    // The test waits because the stub may write its file after OpenWebAddress has returned.
    ASSERT_TRUE(testing::WaitUntil([&] { return testing::PathExists(opener_ + ".ran"); },
                                   std::chrono::seconds(5), std::chrono::milliseconds(10)));
    const std::string uid = std::to_string(windowSide);
    // The test waits again for the full content, since the file can exist before the stub has
    // finished writing it.
    EXPECT_TRUE(testing::WaitUntil(
        [&] { return testing::ReadTextFile(opener_ + ".ran") == uid + "\n" + address + "|"; },
        std::chrono::seconds(5), std::chrono::milliseconds(10)));
}

// No browser ever runs as root, whoever the environment names as the desktop user.
TEST_F(WebAddressOpenerTest, RootOpensNothing) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "the rule is root's";
    }
    // Root must refuse both with no desktop user named and with SUDO_UID naming one.
    environment_.Unset("SUDO_UID");
    environment_.Unset("PKEXEC_UID");
    EXPECT_FALSE(OpenWebAddress("https://www.zentaro.example/"));
    environment_.Set("SUDO_UID", "65534");
    EXPECT_FALSE(OpenWebAddress("https://www.zentaro.example/"));
    // The pause gives any opener that did start time to leave its file before the check.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(testing::PathExists(opener_ + ".ran"));
}

}  // namespace
}  // namespace norvik
