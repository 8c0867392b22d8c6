#pragma once

#include <sys/types.h>

#include <string>

#include "tests/support/CaptureServer.h"

namespace norvik::testing {

// "openssl s_server -www" with the given certificate and key on 127.0.0.1:port, started and
// stopped by its PID.
class TlsStatusServer {
  public:
    TlsStatusServer(const std::string& certificate, const std::string& key);
    ~TlsStatusServer();
    TlsStatusServer(const TlsStatusServer&) = delete;
    TlsStatusServer& operator=(const TlsStatusServer&) = delete;

    // Whether it accepts connections (waits up to 10 s).
    bool Listening() const { return listening_; }
    std::string Url(const std::string& path) const;

  private:
    int port_ = 0;
    pid_t pid_ = -1;
    bool listening_ = false;
};

}  // namespace norvik::testing
