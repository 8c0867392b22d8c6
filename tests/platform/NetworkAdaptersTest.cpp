#include "platform/machine/NetworkAdapters.h"

#include <gtest/gtest.h>

#include "tests/support/FakeSysfs.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

namespace norvik {
namespace {

using testing::AddInterface;

TEST(NetworkAdaptersTest, ListsHardwareAdaptersInIndexOrderWithoutLoopback) {
    testing::TemporaryFolder folder;
    testing::ScopedUserHome user(folder.Path());
    const std::string root = user.SystemRootFolder();
    AddInterface(root, "wlan0", 3, "a4:5e:60:11:22:33", "0x1003", "usb");
    AddInterface(root, "lo", 1, "00:00:00:00:00:00", "0x9", nullptr);
    AddInterface(root, "enp3s0", 2, "00:1b:21:aa:bb:cc", "0x1003", "pci");
    AddInterface(root, "docker0", 4, "02:42:ac:11:00:02", "0x1003", nullptr);
    AddInterface(root, "tun0", 5, "", "0x1091", nullptr);

    std::vector<NetworkAdapter> adapters;
    ASSERT_TRUE(ListNetworkAdapters(adapters));
    ASSERT_EQ(adapters.size(), 3u);
    EXPECT_EQ(adapters[0].name, "enp3s0");
    EXPECT_TRUE(adapters[0].onPciBus);
    EXPECT_TRUE(adapters[0].hasDevice);
    EXPECT_EQ(adapters[0].address,
              (std::array<unsigned char, 6>{0x00, 0x1b, 0x21, 0xaa, 0xbb, 0xcc}));
    EXPECT_EQ(adapters[1].name, "wlan0");
    EXPECT_FALSE(adapters[1].onPciBus);
    EXPECT_TRUE(adapters[1].hasDevice);
    EXPECT_EQ(adapters[2].name, "docker0");
    EXPECT_FALSE(adapters[2].hasDevice);
}

TEST(NetworkAdaptersTest, NoSysfsIsAFailure) {
    testing::TemporaryFolder folder;
    testing::ScopedUserHome user(folder.Path());
    std::vector<NetworkAdapter> adapters;
    EXPECT_FALSE(ListNetworkAdapters(adapters));
}

}  // namespace
}  // namespace norvik
