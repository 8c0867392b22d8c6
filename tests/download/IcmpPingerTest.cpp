/*
 * Tests an ICMP echo pinger against loopback. Each test builds a pinger and skips when the process
 * may not open the socket it needs, then checks that a run of pings to 127.x addresses each
 * succeed with a round trip in [0, 2000). The last test runs in a forked child that drops to an
 * unprivileged user with no ICMP access. That child must report a closed pinger, fail to ping, and
 * print a matching socket-failure line to stderr.
 */
#include "download/IcmpPinger.h"

#include <arpa/inet.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

namespace norvik {
namespace {

std::uint32_t Address(const char* text) {
    return inet_addr(text);
}

void ExpectLoopbackEchoes(IcmpPinger& pinger) {
    for (const char* address : {"127.0.0.1", "127.0.0.2", "127.0.20.9", "127.0.0.1"}) {
        std::int32_t roundTrip = -1;
        EXPECT_TRUE(pinger.Ping(Address(address), roundTrip)) << address;
        EXPECT_GE(roundTrip, 0) << address;
        EXPECT_LT(roundTrip, 2000) << address;
    }
}

TEST(IcmpPingerTest, RawSocketEchoesLoopbackWithTheProcessIdAsIdentifier) {
    IcmpPinger pinger;
    if (!pinger.IsOpen()) {
        GTEST_SKIP() << "this user may open no ICMP socket";
    }
    // Only a raw socket carries the process id. A datagram ICMP socket gets its identifier from
    // the kernel, so that case is not checked here.
    if (pinger.Kind() == IcmpPinger::SocketKind::Raw) {
        EXPECT_EQ(pinger.Identifier(), static_cast<std::uint16_t>(getpid()));
    }
    ExpectLoopbackEchoes(pinger);
}

TEST(IcmpPingerTest, DatagramSocketEchoesLoopbackWithTheKernelsIdentifier) {
    IcmpPinger pinger(IcmpPinger::SocketKind::Datagram);
    if (!pinger.IsOpen()) {
        GTEST_SKIP() << "net.ipv4.ping_group_range excludes this user";
    }
    ExpectLoopbackEchoes(pinger);
}

// If the file is missing or unreadable, low=1 and high=0 are left as they are. That range is
// empty, so the answer is false.
bool GroupMayUseDatagramIcmp(unsigned group) {
    std::ifstream range("/proc/sys/net/ipv4/ping_group_range");
    unsigned low = 1, high = 0;
    range >> low >> high;
    return low <= group && group <= high;
}

TEST(IcmpPingerTest, WithoutAnyIcmpSocketEveryPingFails) {
    constexpr unsigned kNobody = 65534;
    // Only root can switch users, and the switch only removes every ICMP socket if the target
    // group is also outside the datagram ping range.
    if (geteuid() != 0 || GroupMayUseDatagramIcmp(kNobody)) {
        GTEST_SKIP() << "needs root to drop to a user that may open no ICMP socket";
    }
    // EXPECT_EXIT runs the block in a child process, so dropping privileges never affects the test
    // runner. Supplementary groups and the gid are dropped before the uid, because after setuid
    // they could no longer be changed.
    EXPECT_EXIT(
        {
            if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) {
                // Exit code 2 marks a failed privilege drop, so it is never mistaken for success
                // (0) or for a pinger that still worked (1).
                _exit(2);
            }
            IcmpPinger pinger;
            std::int32_t roundTrip = 0;
            _exit(!pinger.IsOpen() && !pinger.Ping(Address("127.0.0.1"), roundTrip) ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "WSASocket\\(\\) failed: [0-9]+");
}

}  // namespace
}  // namespace norvik
