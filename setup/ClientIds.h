#pragma once

#include <string>

namespace norvik {

// The address with the machine's identity added as the first query key: "client_m" with the
// Base64 text of the machine id. Every "?" becomes "?client_m=<id>&"; an address without one
// gets "?client_m=<id>" at its end.
std::string AppendClientIds(const std::string& address);

// The same with a given machine id.
std::string AppendClientIds(const std::string& address, const std::string& machineId);

}  // namespace norvik
