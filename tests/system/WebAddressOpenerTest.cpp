#include "system/WebAddressOpener.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/Waiting.h"

namespace norvik {
namespace {

class WebAddressOpenerTest : public ::testing::Test {
  protected:
    WebAddressOpenerTest() {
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

TEST_F(WebAddressOpenerTest, OpensTheAddressAsItsOneArgumentAsTheDesktopUser) {
    environment_.Set("SUDO_UID", "65534");
    const std::string address = "https://www.zentaro.example/a b?x=$(id)&y=`id`;z";
    ASSERT_TRUE(OpenWebAddress(address));
    ASSERT_TRUE(testing::WaitUntil([&] { return testing::PathExists(opener_ + ".ran"); },
                                   std::chrono::seconds(5), std::chrono::milliseconds(10)));
    const std::string uid = geteuid() == 0 ? "65534" : std::to_string(geteuid());
    EXPECT_TRUE(testing::WaitUntil(
        [&] { return testing::ReadTextFile(opener_ + ".ran") == uid + "\n" + address + "|"; },
        std::chrono::seconds(5), std::chrono::milliseconds(10)));
    EXPECT_FALSE(OpenWebAddress(""));
}

TEST_F(WebAddressOpenerTest, RootWithoutADesktopUserOpensNothing) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "only a root-run setup has a desktop user to look for";
    }
    environment_.Unset("SUDO_UID");
    environment_.Unset("PKEXEC_UID");
    EXPECT_FALSE(OpenWebAddress("https://www.zentaro.example/"));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(testing::PathExists(opener_ + ".ran"));
}

}  // namespace
}  // namespace norvik
