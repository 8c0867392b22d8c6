#include "system/DesktopLaunch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/TextCodec.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/Waiting.h"
#include "tests/system/DesktopUserAccount.h"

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
    const std::wstring directory = ToWide(folder.Path());
    // The window side of a split started by root is nobody here; a plain user's is that user.
    const uid_t windowSide = geteuid() == 0 ? 65534 : geteuid();
    ASSERT_TRUE(testing::RunAsAccount(windowSide, 65534, [&] {
        return RunAsDesktopUser(ToWide(product), L" --installmode  /x", &directory, 1) &&
               !RunAsDesktopUser(L"/no/such/product", L"", nullptr, 1);
    }));
    ASSERT_TRUE(testing::WaitUntil([&folder] { return testing::PathExists(folder / "ran"); },
                                   std::chrono::seconds(5), std::chrono::milliseconds(10)));
    // A plain child: the window side's own rights, no identity change.
    EXPECT_EQ(testing::ReadTextFile(folder / "ran"),
              std::to_string(windowSide) + "\n" + folder.Path() + "\n--installmode|/x|");
}

// A stand-in product that notes who ran it and the session it was given.
std::string WriteSessionRecorder(const std::string& folder) {
    const std::string product = folder + "/product";
    testing::WriteTextFile(product,
                           "#!/bin/sh\n{ id -u; echo \"$DISPLAY|$XAUTHORITY|$WAYLAND_DISPLAY|"
                           "$XDG_RUNTIME_DIR|$HOME\"; } > \"$(dirname \"$0\")/ran.tmp\"\n"
                           "mv \"$(dirname \"$0\")/ran.tmp\" \"$(dirname \"$0\")/ran\"\n");
    chmod(product.c_str(), 0755);
    return product;
}

// The window side of a split has root's environment about it before it starts anew; what the
// product gets is the user's own session.
TEST(DesktopLaunchTest, ProductRunsInTheDesktopUsersSession) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "becoming another user needs root";
    }
    testing::TemporaryFolder folder;
    chmod(folder.Path().c_str(), 0777);
    const std::string product = WriteSessionRecorder(folder.Path());
    testing::DesktopUserAccount user(folder / "home");
    ASSERT_TRUE(user.Made());
    const std::string runtimeFolder = "/run/user/" + user.UidText();
    ASSERT_EQ(mkdir(runtimeFolder.c_str(), 0700), 0);
    ASSERT_EQ(chown(runtimeFolder.c_str(), user.Uid(), user.Gid()), 0);
    // The user's own X authority file, as sudo passes it on.
    testing::WriteTextFile(folder / "home/.Xauthority", "cookie");
    ASSERT_EQ(chown((folder / "home").c_str(), user.Uid(), user.Gid()), 0);
    ASSERT_EQ(chown((folder / "home/.Xauthority").c_str(), user.Uid(), user.Gid()), 0);
    testing::ScopedEnvironment environment;
    environment.Set("SUDO_UID", user.UidText());
    environment.Set("DISPLAY", ":93");
    environment.Set("XAUTHORITY", folder / "home/.Xauthority");
    environment.Set("WAYLAND_DISPLAY", "wayland-7");
    environment.Set("XDG_RUNTIME_DIR", "/run/user/0");

    const bool started = testing::RunAsAccount(user.Uid(), user.Gid(), [&] {
        return RunAsDesktopUser(ToWide(product), L" --installmode", nullptr, 1);
    });
    const bool ran = testing::WaitUntil([&folder] { return testing::PathExists(folder / "ran"); },
                                        std::chrono::seconds(5), std::chrono::milliseconds(10));
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    rmdir(runtimeFolder.c_str());
    ASSERT_TRUE(started);
    ASSERT_TRUE(ran);
    EXPECT_EQ(testing::ReadTextFile(folder / "ran"),
              user.UidText() + "\n:93|" + folder.Path() + "/home/.Xauthority|wayland-7|" +
                  runtimeFolder + "|" + folder.Path() + "/home\n");
}

// Run by root (a root login; a split's window side is never root), the product would run as
// root: it is not started at all, whoever the environment names.
TEST(DesktopLaunchTest, RootStartsNothing) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "the rule is root's";
    }
    testing::TemporaryFolder folder;
    const std::string product = WriteSessionRecorder(folder.Path());
    testing::ScopedEnvironment environment;
    environment.Unset("SUDO_UID");
    environment.Unset("PKEXEC_UID");
    EXPECT_FALSE(RunAsDesktopUser(ToWide(product), L" --installmode", nullptr, 1));
    environment.Set("SUDO_UID", "65534");
    EXPECT_FALSE(RunAsDesktopUser(ToWide(product), L" --installmode", nullptr, 1))
        << "root starts nothing for a user the environment names";
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_FALSE(testing::PathExists(folder / "ran"));
    EXPECT_FALSE(testing::PathExists(folder / "ran.tmp"));
}

}  // namespace
}  // namespace norvik
