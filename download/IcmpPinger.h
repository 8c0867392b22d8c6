#pragma once

#include <cstdint>

#include "download/IPinger.h"

namespace norvik {

// ICMP echo over a raw IPv4 socket, or over the kernel's datagram ICMP socket where raw sockets
// are refused (there the kernel chooses the identifier and hands over replies without their IP
// header). When neither opens, every ping fails.
class IcmpPinger : public IPinger {
  public:
    enum class SocketKind { Raw, Datagram };

    // Opens a raw socket, else a datagram socket; reports "WSASocket() failed:" on stderr when
    // neither opens.
    IcmpPinger();
    // Opens only the given kind.
    explicit IcmpPinger(SocketKind kind);
    // From now on, pingers of the process that would open a raw socket ping through a copy of
    // fd, a raw ICMP socket opened while the process still could (a process that gave up root
    // keeps its ping this way). fd stays open for the rest of the process.
    static void KeepRawSocket(int fd);
    ~IcmpPinger() override;
    IcmpPinger(const IcmpPinger&) = delete;
    IcmpPinger& operator=(const IcmpPinger&) = delete;

    bool IsOpen() const { return socket_ >= 0; }
    SocketKind Kind() const { return kind_; }
    // The identifier that replies must carry.
    std::uint16_t Identifier() const { return identifier_; }

    // One 44-byte echo; waits up to 2000 ms (in 100 ms slices) for the matching reply.
    bool Ping(std::uint32_t address, std::int32_t& roundTripMs) override;

  private:
    bool Open(SocketKind kind);

    int socket_ = -1;
    SocketKind kind_ = SocketKind::Raw;
    std::uint16_t identifier_ = 0;
};

}  // namespace norvik
