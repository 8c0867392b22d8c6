#pragma once

#include <array>
#include <string>
#include <vector>

namespace norvik {

struct NetworkAdapter {
    std::string name;  // interface name ("eth0")
    int index = 0;     // interface index, the order adapters are listed in
    std::array<unsigned char, 6> address{};
    bool onPciBus = false;   // its device sits on the PCI bus
    bool hasDevice = false;  // backed by a device, not a virtual interface
};

// The machine's network adapters with a six-byte hardware address, loopback left out, in
// interface-index order; read from <system root>/sys/class/net. False when that cannot be read.
bool ListNetworkAdapters(std::vector<NetworkAdapter>& adapters);

}  // namespace norvik
