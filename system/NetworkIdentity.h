#pragma once

#include <string>
#include <vector>

#include "platform/machine/NetworkAdapters.h"

namespace norvik {

// "%02x-%02x-%02x-%02x-%02x-%02x" of an adapter's hardware address.
std::string MacText(const NetworkAdapter& adapter);
// Whether a MAC text starts a virtual machine's network card (vendor prefixes, any letter case).
bool IsVirtualMac(const std::string& macText);

// The first three adapters' MAC texts, virtual ones left out, sorted.
std::vector<std::string> GetMacList();
// The first three adapters' MAC texts joined by ':', unfiltered.
std::string GetFirstMacs();
// Physical adapters' MAC texts (else the first three non-virtual, else GetFirstMacs), sorted,
// joined by ':'.
std::string GetMachineId();

// The same rules over a given adapter list, for callers that already hold one.
std::vector<std::string> MacListOf(const std::vector<NetworkAdapter>& adapters);
std::string FirstMacsOf(const std::vector<NetworkAdapter>& adapters);
std::string MachineIdOf(const std::vector<NetworkAdapter>& adapters);

}  // namespace norvik
