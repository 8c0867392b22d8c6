/*
 * Opens a blocking IPv4 TCP connection for a test and hands over its file descriptor, which the
 * caller must close.
 */
#include "tests/support/TcpConnect.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace norvik::testing {

int ConnectTo(const std::string& address, int port) {
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, address.c_str(), &peer.sin_addr);
    // SOCK_CLOEXEC keeps the socket from passing into programs the test later starts.
    const int socketFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socketFd >= 0 && connect(socketFd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0) {
        return socketFd;
    }
    // A failed connect closes the socket, so only a connected descriptor ever leaves this
    // function.
    if (socketFd >= 0) {
        close(socketFd);
    }
    return -1;
}

}  // namespace norvik::testing
