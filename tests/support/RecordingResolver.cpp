/*
 * Plays a name server that only listens. The constructor writes the resolv.conf and nsswitch.conf
 * a wrapped program will see, and binds UDP port 53 on the given address. Around() builds the
 * command that bind-mounts those files over /etc in a private mount namespace. Names() drains the
 * queued queries and keeps their names across calls.
 */
#include "tests/support/RecordingResolver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace norvik::testing {
namespace {

constexpr std::size_t kHeaderSize = 12;

// The first question's name of a DNS query ("a.example"), or "?" when it cannot be read.
std::string QuestionName(const unsigned char* query, std::size_t size) {
    std::string name;
    std::size_t at = kHeaderSize;
    while (at < size && query[at] != 0) {
        const std::size_t length = query[at];
        if (length > 63 || at + 1 + length > size) {
            return "?";
        }
        name += (name.empty() ? "" : ".") +
                std::string(reinterpret_cast<const char*>(query) + at + 1, length);
        at += 1 + length;
    }
    return at < size ? name : "?";
}

}  // namespace

RecordingResolver::RecordingResolver(const std::string& address) {
    // One attempt with a one-second timeout, so a program waiting on this silent server gives up
    // quickly.
    WriteTextFile(folder_ / "resolv.conf",
                  "nameserver " + address + "\noptions timeout:1 attempts:1\n");
    WriteTextFile(folder_ / "nsswitch.conf", "passwd: files\ngroup: files\nhosts: files dns\n");
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(53);
    inet_pton(AF_INET, address.c_str(), &local.sin_addr);
    socket_ = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket_ >= 0 && bind(socket_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
        close(socket_);
        socket_ = -1;
    }
}

RecordingResolver::~RecordingResolver() {
    if (socket_ >= 0) {
        close(socket_);
    }
}

std::vector<std::string> RecordingResolver::Around(const std::vector<std::string>& argv) const {
    // Private propagation keeps the bind mounts inside the new namespace. sh gets the two files as
    // $1 and $2, with "recording-resolver" as $0, shifts them off and execs the program, so the
    // program keeps the process id.
    std::vector<std::string> command = {
        "/usr/bin/unshare",
        "--mount",
        "--propagation",
        "private",
        "--",
        "/bin/sh",
        "-c",
        "/usr/bin/mount --bind \"$1\" /etc/resolv.conf && "
        "/usr/bin/mount --bind \"$2\" /etc/nsswitch.conf && shift 2 && exec \"$@\"",
        "recording-resolver",
        folder_ / "resolv.conf",
        folder_ / "nsswitch.conf"};
    command.insert(command.end(), argv.begin(), argv.end());
    return command;
}

std::vector<std::string> RecordingResolver::Names() {
    unsigned char query[512];
    ssize_t size;
    // MSG_DONTWAIT returns at once when no query is queued; a datagram longer than 512 bytes is
    // cut to the buffer.
    while (socket_ >= 0 && (size = recv(socket_, query, sizeof query, MSG_DONTWAIT)) > 0) {
        names_.push_back(QuestionName(query, static_cast<std::size_t>(size)));
    }
    return names_;
}

}  // namespace norvik::testing
