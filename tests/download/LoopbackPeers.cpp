/*
 * Runs an openssl s_server TLS peer on a free loopback port for download tests. The constructor
 * launches the process and then polls plain TCP connects until the port accepts one, recording
 * whether it did. The destructor stops the process by its PID.
 */
#include "tests/download/LoopbackPeers.h"

#include <signal.h>
#include <unistd.h>

#include <chrono>

#include "platform/process/ProcessLauncher.h"
#include "tests/support/TcpConnect.h"
#include "tests/support/Waiting.h"

namespace norvik::testing {
namespace {

// Each probe connection is closed at once, so polling leaves no open sockets behind.
bool CanConnect(int port) {
    const int connection = ConnectTo("127.0.0.1", port);
    if (connection >= 0) {
        close(connection);
    }
    return connection >= 0;
}

}  // namespace

TlsStatusServer::TlsStatusServer(const std::string& certificate, const std::string& key)
    : port_(FreeLoopbackPort()) {
    pid_ = StartProgram("/usr/bin/openssl",
                        {"s_server", "-quiet", "-www", "-accept",
                         "127.0.0.1:" + std::to_string(port_), "-cert", certificate, "-key", key},
                        "");
    // listening_ stays false if the launch returned no PID or no connect succeeded within 10 s.
    // Connects are retried every 50 ms.
    listening_ = pid_ > 0 && WaitUntil([this] { return CanConnect(port_); },
                                       std::chrono::seconds(10), std::chrono::milliseconds(50));
}

// The destructor waits after SIGTERM, so the port and process are gone before the next test
// starts.
TlsStatusServer::~TlsStatusServer() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        WaitForExit(pid_);
    }
}

std::string TlsStatusServer::Url(const std::string& path) const {
    return "https://127.0.0.1:" + std::to_string(port_) + path;
}

}  // namespace norvik::testing
