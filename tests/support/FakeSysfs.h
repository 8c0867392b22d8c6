#pragma once

#include <string>

namespace norvik::testing {

// Builds <system root>/sys/class/net/<name> the way the kernel lays it out; with a bus ("pci",
// "usb"), also the device link and its subsystem.
void AddInterface(const std::string& systemRoot, const std::string& name, int index,
                  const std::string& address, const std::string& flags, const char* bus);

}  // namespace norvik::testing
