#pragma once

#include <cstdint>

namespace norvik {

// Sends ICMP echoes; the mirror check takes one per ping so tests can supply round-trip times. A
// pinger given to the check is called from several threads at once.
class IPinger {
  public:
    virtual ~IPinger() = default;

    // One echo to an IPv4 address (network byte order); true with the round-trip time in ms
    // when its reply came within the time-out.
    virtual bool Ping(std::uint32_t address, std::int32_t& roundTripMs) = 0;
};

}  // namespace norvik
