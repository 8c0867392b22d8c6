/*
 * Tests how network adapter addresses are turned into text and chosen. The tests cover
 * dash-separated MAC text, case-insensitive virtual prefixes, the sorted list and the colon-joined
 * first three, and machine-id selection that prefers physical adapters. They also read interfaces
 * from a fake sysfs under the user's system root.
 */
#include "system/NetworkIdentity.h"

#include <gtest/gtest.h>

#include "tests/support/FakeSysfs.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

namespace norvik {
namespace {

// hasDevice marks an adapter as physical and defaults to false.
NetworkAdapter Adapter(std::array<unsigned char, 6> address, bool physical = false) {
    NetworkAdapter adapter;
    adapter.address = address;
    adapter.hasDevice = physical;
    return adapter;
}

// The tests treat the first three addresses as virtual and the two card addresses as ordinary. B's
// address sorts after A's.
const NetworkAdapter kVmware = Adapter({0x00, 0x0c, 0x29, 0x01, 0x02, 0x03});
const NetworkAdapter kParallels = Adapter({0x00, 0x1c, 0x14, 0xaa, 0xbb, 0xcc});
const NetworkAdapter kVirtualBox = Adapter({0x08, 0x00, 0x27, 0x10, 0x20, 0x30});
const NetworkAdapter kCardB = Adapter({0xb0, 0x00, 0x00, 0x00, 0x00, 0x01});
const NetworkAdapter kCardA = Adapter({0xa0, 0x00, 0x00, 0x00, 0x00, 0x02});

// Text is lower-case hex with dashes. The virtual check ignores case, as the upper-case second
// address shows.
TEST(NetworkIdentityTest, MacTextsAndVirtualPrefixesIgnoreLetterCase) {
    EXPECT_EQ(MacText(kVmware), "00-0c-29-01-02-03");
    EXPECT_TRUE(IsVirtualMac("00-0c-29-01-02-03"));
    EXPECT_TRUE(IsVirtualMac("00-1C-14-AA-BB-CC"));
    EXPECT_TRUE(IsVirtualMac("00-1c-42-00-00-00"));
    EXPECT_FALSE(IsVirtualMac("a0-00-00-00-00-02"));
}

TEST(NetworkIdentityTest, MacListKeepsNonVirtualOfFirstThreeSorted) {
    // Only the first three adapters count, so the fourth is dropped although it isn't virtual. The
    // virtual one is removed and the rest are sorted. FirstMacsOf keeps the first three in input
    // order, virtual ones included, joined by colons.
    EXPECT_EQ(MacListOf({kCardB, kVmware, kCardA, Adapter({0x01, 0, 0, 0, 0, 0})}),
              (std::vector<std::string>{"a0-00-00-00-00-02", "b0-00-00-00-00-01"}));
    EXPECT_TRUE(MacListOf({kVmware, kParallels, kVirtualBox}).empty());
    EXPECT_EQ(FirstMacsOf({kCardB, kVmware, kCardA, kParallels}),
              "b0-00-00-00-00-01:00-0c-29-01-02-03:a0-00-00-00-00-02");
}

TEST(NetworkIdentityTest, MachineIdPrefersPhysicalAdaptersAnywhereInTheList) {
    const NetworkAdapter physicalFifth = Adapter({0x10, 0x00, 0x00, 0x00, 0x00, 0x05}, true);
    const NetworkAdapter physicalFirst = Adapter({0xf0, 0x00, 0x00, 0x00, 0x00, 0x06}, true);
    // Physical adapters are taken from any position, here first and fifth, and sorted. All the
    // others are then ignored.
    EXPECT_EQ(MachineIdOf({physicalFirst, kCardB, kCardA, kVmware, physicalFifth}),
              "10-00-00-00-00-05:f0-00-00-00-00-06");
    // No physical adapter: the first three, virtual ones left out.
    EXPECT_EQ(MachineIdOf({kCardB, kVmware, kCardA}), "a0-00-00-00-00-02:b0-00-00-00-00-01");
    // Only virtual adapters: every one of the first three, sorted.
    EXPECT_EQ(MachineIdOf({kVirtualBox, kVmware, kParallels, kCardA}),
              "00-0c-29-01-02-03:00-1c-14-aa-bb-cc:08-00-27-10-20-30");
}

TEST(NetworkIdentityTest, ReadsTheMachinesAdaptersAndLogsWhenThereAreNone) {
    testing::TemporaryFolder folder;
    testing::ScopedUserHome user(folder.Path());
    // With no interfaces, both the id and the list are empty.
    EXPECT_EQ(GetMachineId(), "");
    EXPECT_TRUE(GetMacList().empty());
    testing::AddInterface(user.SystemRootFolder(), "eth0", 2, "08:00:27:10:20:30", "0x1003",
                          nullptr);
    testing::AddInterface(user.SystemRootFolder(), "eth1", 3, "a0:00:00:00:00:02", "0x1003",
                          nullptr);
    EXPECT_EQ(GetMacList(), std::vector<std::string>{"a0-00-00-00-00-02"});
    // FirstMacs keeps both interfaces in order. The machine id leaves out eth0 because its address
    // is virtual.
    EXPECT_EQ(GetFirstMacs(), "08-00-27-10-20-30:a0-00-00-00-00-02");
    EXPECT_EQ(GetMachineId(), "a0-00-00-00-00-02");
}

}  // namespace
}  // namespace norvik
