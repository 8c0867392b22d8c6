/*
 * Checks the system queries against what the test reads directly from the kernel. Word size and
 * rights are compared with uname and geteuid, the version check's log line with the kernel
 * release, and free space with statvfs of the file system that holds a temporary folder.
 */
#include "system/SystemVersion.h"

#include <gtest/gtest.h>
#include <sys/statvfs.h>
#include <sys/utsname.h>
#include <unistd.h>

#include "platform/TextCodec.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TemporaryFolder.h"

namespace norvik {
namespace {

// Only the machine names x86_64 and aarch64 count as 64-bit here. IsVistaOrLater must hold on any
// system this runs on.
TEST(SystemVersionTest, WordSizeAndRightsComeFromTheRunningSystem) {
    utsname names{};
    ASSERT_EQ(uname(&names), 0);
    EXPECT_EQ(Is64BitOS(),
              std::string(names.machine) == "x86_64" || std::string(names.machine) == "aarch64");
    EXPECT_EQ(IsAdmin(), geteuid() == 0);
    EXPECT_TRUE(IsVistaOrLater());
}

TEST(SystemVersionTest, VersionCheckLogsTheKernelVersion) {
    testing::LogCapture log;
    EXPECT_TRUE(IsWin7OrLater());
    utsname names{};
    ASSERT_EQ(uname(&names), 0);
    int major = 0;
    int minor = 0;
    // Only major and minor are compared. A release such as "6.1.0-18" parses to 6 and 1, so the
    // single log line must read "Window Version : 6,1".
    ASSERT_EQ(std::sscanf(names.release, "%d.%d", &major, &minor), 2);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"Window Version : " + std::to_string(major) +
                                                       "," + std::to_string(minor)});
}

TEST(SystemVersionTest, FreeSpaceOfAFolderStillToBeMadeIsThatOfItsDrive) {
    testing::TemporaryFolder folder;
    struct statvfs info {};
    ASSERT_EQ(statvfs(folder.Path().c_str(), &info), 0);
    // Free bytes are f_bfree times f_frsize, divided twice by 1024 to get megabytes. The 64 MB
    // tolerance covers other writers between the two measurements.
    const auto expected = static_cast<std::int64_t>(static_cast<double>(info.f_bfree) *
                                                    info.f_frsize / 1024.0 / 1024.0);
    // None of "not/yet/made" exists, so the result can only come from the file system that holds
    // the temporary folder.
    const std::int64_t measured = GetFreeSpaceMB(ToWide(folder / "not/yet/made"));
    EXPECT_NEAR(static_cast<double>(measured), static_cast<double>(expected), 64.0);
    EXPECT_GT(measured, 0);
}

}  // namespace
}  // namespace norvik
