/*
 * Runs a one-connection-at-a-time HTTP listener on loopback for tests. Binding to port 0 lets the
 * kernel choose a free port, which getsockname then reads back. A worker thread polls the listener
 * in 50 ms steps, so the destructor's stopping_ flag is seen quickly. Each accepted connection is
 * read up to the blank line and then up to Content-Length, recorded under mutex_, and answered
 * with the fixed reply before being closed. Requests() copies the list under the same lock, so
 * tests can read it while the thread still serves.
 */
#include "tests/support/CaptureServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace norvik::testing {
namespace {

// The cast to unsigned char keeps bytes above 127 from reaching tolower as negative values.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// On any failure the socket is closed, -1 is returned and port is left unchanged.
int ListenOnLoopback(int& port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(0);
    socklen_t size = sizeof(address);
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(fd, 16) != 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
        if (fd >= 0) {
            close(fd);
        }
        return -1;
    }
    port = ntohs(address.sin_port);
    return fd;
}

}  // namespace

// Matching "\r\n" + name + ":" skips the request line and only finds names at the start of a
// header line. Lowercasing keeps every offset, so positions found in lowerHead index head
// directly. For "POST / HTTP/1.1\r\nContent-Length:  12" the spaces are skipped and "12" is
// returned. The last header has no trailing CRLF, so find gives npos and substr takes the rest of
// the head.
std::string CapturedRequest::Header(const std::string& name) const {
    const std::string wanted = "\r\n" + Lower(name) + ":";
    const std::string lowerHead = Lower(head);
    const std::size_t at = lowerHead.find(wanted);
    if (at == std::string::npos) {
        return std::string();
    }
    std::size_t begin = at + wanted.size();
    while (begin < head.size() && head[begin] == ' ') {
        ++begin;
    }
    return head.substr(begin, head.find("\r\n", begin) - begin);
}

bool CapturedRequest::HasHeader(const std::string& name) const {
    return Lower(head).find("\r\n" + Lower(name) + ":") != std::string::npos;
}

CaptureServer::CaptureServer(std::string reply) : reply_(std::move(reply)) {
    listener_ = ListenOnLoopback(port_);
    if (listener_ >= 0) {
        thread_ = std::thread(&CaptureServer::Serve, this);
    }
}

CaptureServer::~CaptureServer() {
    // The flag is set before joining so Serve leaves its loop within one 50 ms poll. The listener
    // is closed only after the thread ends, so the thread never polls a closed descriptor.
    stopping_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
    if (listener_ >= 0) {
        close(listener_);
    }
}

std::string CaptureServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<CapturedRequest> CaptureServer::Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

void CaptureServer::Serve() {
    while (!stopping_) {
        pollfd incoming{listener_, POLLIN, 0};
        if (poll(&incoming, 1, 50) <= 0) {
            continue;
        }
        const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection >= 0) {
            Answer(connection);
            close(connection);
        }
    }
}

void CaptureServer::Answer(int connection) {
    // A 5 s receive timeout makes recv fail for a client that stalls. Answer then returns, or ends
    // the body early, instead of blocking the server thread.
    timeval limit{5, 0};
    setsockopt(connection, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
    CapturedRequest request;
    std::string received;
    char buffer[65536];
    std::size_t headEnd = std::string::npos;
    // Data can arrive in pieces, so it is gathered until the blank line; any bytes past it already
    // belong to the body.
    while ((headEnd = received.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t got = recv(connection, buffer, sizeof(buffer), 0);
        if (got <= 0) {
            return;
        }
        received.append(buffer, static_cast<std::size_t>(got));
    }
    request.head = received.substr(0, headEnd);
    request.body = received.substr(headEnd + 4);
    // A client that sent Expect: 100-continue waits for this interim status before sending its
    // body.
    if (Lower(request.Header("Expect")) == "100-continue") {
        const char proceed[] = "HTTP/1.1 100 Continue\r\n\r\n";
        send(connection, proceed, sizeof(proceed) - 1, MSG_NOSIGNAL);
    }
    const std::string length = request.Header("Content-Length");
    // Without a Content-Length the body is only what arrived together with the head.
    const std::size_t wanted = length.empty() ? 0 : std::stoul(length);
    // If the peer closes or times out, the shorter body is still recorded.
    while (request.body.size() < wanted) {
        const ssize_t got = recv(connection, buffer, sizeof(buffer), 0);
        if (got <= 0) {
            break;
        }
        request.body.append(buffer, static_cast<std::size_t>(got));
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.push_back(request);
    }
    // The request is recorded before the reply is sent, so once a client has its answer,
    // Requests() already holds that request.
    send(connection, reply_.data(), reply_.size(), MSG_NOSIGNAL);
}

// Binds and closes a listener just to learn a port the kernel considers free; returns 0 when no
// socket could be bound.
int FreeLoopbackPort() {
    int port = 0;
    const int fd = ListenOnLoopback(port);
    if (fd >= 0) {
        close(fd);
    }
    return port;
}

}  // namespace norvik::testing
