#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace norvik::testing {

// One request as a CaptureServer received it.
struct CapturedRequest {
    std::string head;  // request line and header lines, up to the empty line
    std::string body;
    // Value of the first header of that name (case-insensitive); empty when absent.
    std::string Header(const std::string& name) const;
    bool HasHeader(const std::string& name) const;
};

// An HTTP server on 127.0.0.1 (a free port) on a thread of its own: records every request and
// answers each with the same reply. Stops and closes its socket when destroyed.
class CaptureServer {
  public:
    explicit CaptureServer(std::string reply =
                               "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n"
                               "Connection: close\r\n\r\nok");
    ~CaptureServer();
    CaptureServer(const CaptureServer&) = delete;
    CaptureServer& operator=(const CaptureServer&) = delete;

    // "http://127.0.0.1:PORT" + path.
    std::string Url(const std::string& path) const;
    std::vector<CapturedRequest> Requests() const;

  private:
    void Serve();
    void Answer(int connection);

    std::string reply_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<CapturedRequest> requests_;
    std::thread thread_;
};

// A free TCP port on 127.0.0.1 at the time of asking.
int FreeLoopbackPort();

}  // namespace norvik::testing
