#pragma once

#include <cstddef>
#include <cstdint>

namespace norvik {

// Echo request: 8-byte header, 4-byte millisecond time stamp, 32 zero bytes.
inline constexpr std::size_t kIcmpEchoSize = 44;

// The Internet checksum (RFC 1071) of length bytes.
std::uint16_t InternetChecksum(const void* data, std::size_t length);

// Writes an echo request (type 8, code 0) with its checksum over all 44 bytes.
void BuildEchoRequest(std::uint16_t identifier, std::uint16_t sequence, std::uint32_t timeStamp,
                      std::uint8_t (&packet)[kIcmpEchoSize]);

// Whether a received datagram is the echo reply (type 0) to identifier/sequence; when
// withIpHeader, the IP header (its length from the low four bits of the first byte) is skipped
// first. timeStamp receives the echoed time stamp.
bool ParseEchoReply(const std::uint8_t* data, std::size_t length, bool withIpHeader,
                    std::uint16_t identifier, std::uint16_t sequence, std::uint32_t& timeStamp);

}  // namespace norvik
