/*
 * Writes one-line ifindex, address and flags files for a fake network interface under the test's
 * root and, when a bus is given, links the interface to a device folder that links on to the bus
 * folder.
 */
#include "tests/support/FakeSysfs.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/support/TemporaryFolder.h"

namespace norvik::testing {

void AddInterface(const std::string& systemRoot, const std::string& name, int index,
                  const std::string& address, const std::string& flags, const char* bus) {
    const std::string net = systemRoot + "/sys/class/net/" + name;
    WriteTextFile(net + "/ifindex", std::to_string(index) + "\n");
    WriteTextFile(net + "/address", address + "\n");
    WriteTextFile(net + "/flags", flags + "\n");
    if (bus != nullptr) {
        const std::string device = systemRoot + "/sys/devices/" + name;
        MakeFolders(device);
        MakeFolders(systemRoot + "/sys/bus/" + bus);
        // ASSERT_EQ returns from this function on failure, so a failed device link also skips the
        // subsystem link.
        ASSERT_EQ(symlink(device.c_str(), (net + "/device").c_str()), 0);
        ASSERT_EQ(
            symlink((systemRoot + "/sys/bus/" + bus).c_str(), (device + "/subsystem").c_str()), 0);
    }
}

}  // namespace norvik::testing
