#pragma once

#include <string>
#include <vector>

#include "tests/support/TemporaryFolder.h"

namespace norvik::testing {

// A name server that answers nothing and notes every name asked of it, on UDP port 53 of a
// loopback address, and the command that runs a program with it as the only name server: in a
// private mount namespace whose /etc/resolv.conf names it and whose /etc/nsswitch.conf looks
// names up in /etc/hosts, then by DNS. A test so sees every lookup that would have left the
// machine, and none leaves. Needs root (the port, the mounts).
class RecordingResolver {
  public:
    explicit RecordingResolver(const std::string& address);
    // Closes the socket.
    ~RecordingResolver();
    RecordingResolver(const RecordingResolver&) = delete;
    RecordingResolver& operator=(const RecordingResolver&) = delete;

    // Whether it listens; false when the address could not be bound.
    bool Listening() const { return socket_ >= 0; }
    // `argv` run with this resolver as the only name server (its process id stays the program's).
    std::vector<std::string> Around(const std::vector<std::string>& argv) const;
    // Every name asked so far, in order (a name asked again appears again).
    std::vector<std::string> Names();

  private:
    TemporaryFolder folder_;
    int socket_ = -1;
    std::vector<std::string> names_;
};

}  // namespace norvik::testing
