#pragma once

#include <string>

namespace norvik::testing {

// A connected TCP socket to address:port (dotted IPv4), or -1.
int ConnectTo(const std::string& address, int port);

}  // namespace norvik::testing
