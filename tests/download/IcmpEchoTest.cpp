/*
 * Tests the ICMP echo helpers: the checksum, building a 44-byte request with identifier, sequence,
 * a 32-bit stamp and zero padding, and parsing replies with or without an IP header in front. Only
 * a type-0 reply with the expected identifier and sequence, long enough to hold the stamp, is
 * accepted, and its stamp is returned.
 */
#include "download/IcmpEcho.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace norvik {
namespace {

TEST(IcmpEchoTest, ChecksumFollowsRfc1071) {
    // The worked example of RFC 1071: the sum is ddf2, the checksum its complement.
    const std::uint8_t example[] = {0x00, 0x01, 0xf2, 0x03, 0xf4, 0xf5, 0xf6, 0xf7};
    EXPECT_EQ(InternetChecksum(example, sizeof(example)), 0x220d);
    const std::uint8_t odd[] = {0x12, 0x34, 0x56};  // the last byte is padded with zero
    // 0x1234 + 0x5600 is 0x6834 with no carry, so the checksum is 0x97CB.
    EXPECT_EQ(InternetChecksum(odd, sizeof(odd)), static_cast<std::uint16_t>(~(0x1234 + 0x5600)));
}

TEST(IcmpEchoTest, RequestIsFortyFourBytesWithHeaderStampZerosAndValidChecksum) {
    std::uint8_t packet[kIcmpEchoSize];
    // Filling with 0xAA first shows that the zeros checked from byte 12 on are written by the
    // builder.
    std::memset(packet, 0xAA, sizeof(packet));
    BuildEchoRequest(0x1234, 0xBEEF, 0xCAFEF00D, packet);
    EXPECT_EQ(packet[0], 8);
    EXPECT_EQ(packet[1], 0);
    // Identifier and sequence sit big-endian at bytes 4 to 7; the stamp is compared in host byte
    // order.
    EXPECT_EQ(packet[4] << 8 | packet[5], 0x1234);
    EXPECT_EQ(packet[6] << 8 | packet[7], 0xBEEF);
    std::uint32_t stamp = 0;
    std::memcpy(&stamp, packet + 8, 4);
    EXPECT_EQ(stamp, 0xCAFEF00Du);
    for (std::size_t i = 12; i < kIcmpEchoSize; ++i) {
        EXPECT_EQ(packet[i], 0) << i;
    }
    // The checksum taken over a packet that already holds its checksum comes to zero.
    EXPECT_EQ(InternetChecksum(packet, sizeof(packet)), 0);  // a correct packet sums to zero
}

// An echo reply as a raw socket receives it: IP header (ipHeaderWords × 4 bytes), then ICMP.
std::vector<std::uint8_t> Reply(int ipHeaderWords, std::uint8_t type, std::uint16_t identifier,
                                std::uint16_t sequence, std::uint32_t stamp) {
    std::uint8_t echo[kIcmpEchoSize];
    BuildEchoRequest(identifier, sequence, stamp, echo);
    echo[0] = type;
    std::vector<std::uint8_t> datagram(static_cast<std::size_t>(ipHeaderWords) * 4, 0);
    if (ipHeaderWords > 0) {
        // The first byte carries version 4 and the header length in 32-bit words, so 5 words means
        // 20 bytes; with 0 words no header is prepended.
        datagram[0] = static_cast<std::uint8_t>(0x40 | ipHeaderWords);
    }
    datagram.insert(datagram.end(), echo, echo + sizeof(echo));
    return datagram;
}

TEST(IcmpEchoTest, AcceptsOnlyTheMatchingReplyAfterSkippingTheIpHeader) {
    // 20 header bytes plus 44 ICMP bytes; cutting to 31 ends one byte short of the stamp at
    // offsets 28 to 31.
    const std::vector<std::uint8_t> full = Reply(5, 0, 7, 9, 1234);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> datagram;
        bool withIpHeader;
        bool accepted;
    };
    const Case cases[] = {
        {"reply, 20-byte IP header", Reply(5, 0, 7, 9, 1234), true, true},
        {"reply, IP header with options", Reply(6, 0, 7, 9, 1234), true, true},
        {"reply without IP header", Reply(0, 0, 7, 9, 1234), false, true},
        {"our own request", Reply(5, 8, 7, 9, 1234), true, false},
        {"other identifier", Reply(5, 0, 8, 9, 1234), true, false},
        {"other sequence", Reply(5, 0, 7, 10, 1234), true, false},
        {"IP header read as ICMP", Reply(5, 0, 7, 9, 1234), false, false},
        {"header length below 20", Reply(4, 0, 7, 9, 1234), true, false},
        {"cut inside the time stamp", {full.begin(), full.begin() + 31}, true, false},
        {"empty", {}, true, false},
    };
    for (const Case& c : cases) {
        std::uint32_t stamp = 0;
        EXPECT_EQ(ParseEchoReply(c.datagram.data(), c.datagram.size(), c.withIpHeader, 7, 9, stamp),
                  c.accepted)
            << c.what;
        if (c.accepted) {
            EXPECT_EQ(stamp, 1234u) << c.what;
        }
    }
}

}  // namespace
}  // namespace norvik
