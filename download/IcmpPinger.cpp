/*
 * Sends one ICMP echo per Ping and waits for its reply on a socket opened at construction. Open
 * takes a raw socket (or a copy of the descriptor kept by KeepRawSocket) with the process id as
 * identifier. Failing that, it takes a datagram ICMP socket whose kernel-chosen port becomes the
 * identifier. Ping builds the request with the process-wide sequence counter, sends it and polls
 * in slices until a matching reply arrives or the time-out passes; the destructor closes the
 * socket.
 */
#include "download/IcmpPinger.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>

#include "download/IcmpEcho.h"
#include "platform/MonotonicTick.h"
#include "system/InstallLog.h"

namespace norvik {
namespace {

constexpr std::uint32_t kPingTimeoutMs = 2000;
constexpr std::uint32_t kWaitSliceMs = 100;
constexpr std::size_t kReceiveBufferSize = 256;

// Process-wide, so consecutive echoes of any pinger never share a sequence number.
std::atomic<std::uint16_t> echoSequence{0};

// Stays -1 until KeepRawSocket stores a descriptor. Open reads it once, so only pingers opened
// afterwards use the copy.
std::atomic<int> keptRawSocket{-1};

}  // namespace

IcmpPinger::IcmpPinger() {
    if (!Open(SocketKind::Raw) && !Open(SocketKind::Datagram)) {
        std::fprintf(stderr, "WSASocket() failed: %d\n", errno);
    }
}

IcmpPinger::IcmpPinger(SocketKind kind) {
    Open(kind);
}

void IcmpPinger::KeepRawSocket(int fd) {
    keptRawSocket = fd;
}

IcmpPinger::~IcmpPinger() {
    if (socket_ >= 0) {
        close(socket_);
    }
}

bool IcmpPinger::Open(SocketKind kind) {
    const int type = kind == SocketKind::Raw ? SOCK_RAW : SOCK_DGRAM;
    const int kept = keptRawSocket;
    // F_DUPFD_CLOEXEC gives this pinger its own descriptor, so closing it in the destructor leaves
    // the kept one open.
    const int fd = kind == SocketKind::Raw && kept >= 0
                       ? fcntl(kept, F_DUPFD_CLOEXEC, 0)
                       : socket(AF_INET, type | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0) {
        return false;
    }
    if (kind == SocketKind::Raw) {
        identifier_ = static_cast<std::uint16_t>(getpid());
    } else {
        // The kernel writes the socket's port into every echo as its identifier.
        sockaddr_in local{};
        // Binding to port 0 lets the kernel pick a free port, which getsockname then reads back as
        // the identifier.
        local.sin_family = AF_INET;
        socklen_t size = sizeof(local);
        if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) != 0) {
            close(fd);
            return false;
        }
        identifier_ = ntohs(local.sin_port);
    }
    socket_ = fd;
    kind_ = kind;
    return true;
}

bool IcmpPinger::Ping(std::uint32_t address, std::int32_t& roundTripMs) {
    if (socket_ < 0) {
        return false;
    }
    // Wraps from 65535 to 0; pings running at the same time each get a distinct value.
    const std::uint16_t sequence = ++echoSequence;
    std::uint8_t request[kIcmpEchoSize];
    const std::uint32_t sendTick = CurrentTick();
    BuildEchoRequest(identifier_, sequence, sendTick, request);

    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_addr.s_addr = address;
    if (sendto(socket_, request, sizeof(request), 0, reinterpret_cast<sockaddr*>(&target),
               sizeof(target)) != static_cast<ssize_t>(sizeof(request))) {
        return false;
    }

    const bool withIpHeader = kind_ == SocketKind::Raw;
    for (;;) {
        // Unsigned subtraction keeps the elapsed time right across a tick wrap.
        const std::uint32_t waited = CurrentTick() - sendTick;
        if (waited >= kPingTimeoutMs) {
            return false;
        }
        pollfd readable{socket_, POLLIN, 0};
        const std::uint32_t slice = std::min(kWaitSliceMs, kPingTimeoutMs - waited);
        if (poll(&readable, 1, static_cast<int>(slice)) <= 0) {
            continue;
        }
        std::uint8_t reply[kReceiveBufferSize];
        const ssize_t got = recv(socket_, reply, sizeof(reply), MSG_DONTWAIT);
        std::uint32_t echoedStamp = 0;
        // Replies to other echoes fail the match and are dropped while the wait goes on; a raw
        // socket receives every ICMP datagram.
        if (got > 0 && ParseEchoReply(reply, static_cast<std::size_t>(got), withIpHeader,
                                      identifier_, sequence, echoedStamp)) {
            // Measured from the stamp carried in the reply. The request stored it in host byte
            // order and the reply returns it unchanged.
            roundTripMs = static_cast<std::int32_t>(CurrentTick() - echoedStamp);
            return true;
        }
    }
}

}  // namespace norvik
