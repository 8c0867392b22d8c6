/*
 * Builds and checks the ICMP echo packets the pinger uses. BuildEchoRequest zeroes the 44-byte
 * packet, fills in type, identifier, sequence and time stamp, then stores the checksum of all of
 * it. ParseEchoReply skips an IP header when asked and accepts only an echo reply with the same
 * identifier and sequence, handing back the stamp.
 */
#include "download/IcmpEcho.h"

#include <cstring>

namespace norvik {
namespace {

constexpr std::uint8_t kEchoRequest = 8;
constexpr std::uint8_t kEchoReply = 0;
constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kMinIpHeaderSize = 20;

void PutBigEndian16(std::uint16_t value, std::uint8_t* bytes) {
    bytes[0] = static_cast<std::uint8_t>(value >> 8);
    bytes[1] = static_cast<std::uint8_t>(value);
}

std::uint16_t GetBigEndian16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
}

}  // namespace

// Adds the data as big-endian 16-bit words, with an odd last byte as the high half of a word. It
// folds the carries back in and returns the complement: words 0x0800 and 0x0001 sum to 0x0801,
// giving 0xF7FE.
std::uint16_t InternetChecksum(const void* data, std::size_t length) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::uint32_t sum = 0;
    for (; length > 1; bytes += 2, length -= 2) {
        sum += GetBigEndian16(bytes);
    }
    if (length == 1) {
        sum += static_cast<std::uint32_t>(bytes[0]) << 8;
    }
    while (sum >> 16) {
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    return static_cast<std::uint16_t>(~sum);
}

void BuildEchoRequest(std::uint16_t identifier, std::uint16_t sequence, std::uint32_t timeStamp,
                      std::uint8_t (&packet)[kIcmpEchoSize]) {
    std::memset(packet, 0, sizeof(packet));
    packet[0] = kEchoRequest;
    PutBigEndian16(identifier, packet + 4);
    PutBigEndian16(sequence, packet + 6);
    std::memcpy(packet + kHeaderSize, &timeStamp, sizeof(timeStamp));  // echoed back unchanged
    PutBigEndian16(InternetChecksum(packet, sizeof(packet)), packet + 2);
}

bool ParseEchoReply(const std::uint8_t* data, std::size_t length, bool withIpHeader,
                    std::uint16_t identifier, std::uint16_t sequence, std::uint32_t& timeStamp) {
    if (withIpHeader) {
        if (length < 1) {
            return false;
        }
        // The header length is in 32-bit words, from the low nibble: 0x45 gives 20 bytes, and
        // fewer than 5 words is refused.
        const std::size_t ipHeaderSize = static_cast<std::size_t>(data[0] & 0x0F) * 4;
        if (ipHeaderSize < kMinIpHeaderSize || length < ipHeaderSize) {
            return false;
        }
        data += ipHeaderSize;
        length -= ipHeaderSize;
    }
    if (length < kHeaderSize + sizeof(timeStamp) || data[0] != kEchoReply ||
        GetBigEndian16(data + 4) != identifier || GetBigEndian16(data + 6) != sequence) {
        return false;
    }
    std::memcpy(&timeStamp, data + kHeaderSize, sizeof(timeStamp));
    return true;
}

}  // namespace norvik
