/*
 * Moves fixed-size records, each able to carry one open descriptor, over a Unix socket pair of the
 * SOCK_SEQPACKET kind. MakeRecordSocketPair makes both ends. SendRecord puts the record and its
 * SCM_RIGHTS message into one sendmsg call. ReceiveRecord reads one message, takes ownership of
 * every descriptor that came with it, and sorts the outcome into received, ended or malformed.
 * Both calls retry when a signal interrupts them.
 */
#include "platform/process/RecordSocket.h"

#include <sys/socket.h>

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace norvik {
namespace {

// Room for two descriptors, so that a second one shows as a fault instead of being cut off.
constexpr std::size_t kControlBytes = CMSG_SPACE(2 * sizeof(int));

}  // namespace

bool MakeRecordSocketPair(UniqueFd& first, UniqueFd& second) {
    int ends[2];
    // Message boundaries are kept, so one recvmsg returns one record; SOCK_CLOEXEC keeps both ends
    // out of programs started by exec.
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends) != 0) {
        return false;
    }
    first.Reset(ends[0]);
    second.Reset(ends[1]);
    return true;
}

bool SendRecord(int socket, const void* record, std::size_t size, int passedFd) {
    iovec part{const_cast<void*>(record), size};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    // Room for one descriptor, used only when one is passed; otherwise msg_control stays null.
    alignas(cmsghdr) unsigned char control[CMSG_SPACE(sizeof(int))] = {};
    if (passedFd >= 0) {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
        cmsghdr* header = CMSG_FIRSTHDR(&message);
        header->cmsg_level = SOL_SOCKET;
        header->cmsg_type = SCM_RIGHTS;
        header->cmsg_len = CMSG_LEN(sizeof(int));
        std::memcpy(CMSG_DATA(header), &passedFd, sizeof(int));
    }
    ssize_t sent = 0;
    do {
        // MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE instead of raising SIGPIPE.
        sent = sendmsg(socket, &message, MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    return sent == static_cast<ssize_t>(size);
}

RecordReceipt ReceiveRecord(int socket, void* record, std::size_t size, UniqueFd& passed) {
    // Cleared first, so passed holds nothing stale on Ended or Malformed.
    passed.Reset();
    iovec part{record, size};
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    alignas(cmsghdr) unsigned char control[kControlBytes] = {};
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    ssize_t received = 0;
    do {
        // MSG_TRUNC makes recvmsg return the message's full length even past size, so an oversized
        // record fails the size check below.
        received = recvmsg(socket, &message, MSG_CMSG_CLOEXEC | MSG_TRUNC);
    } while (received < 0 && errno == EINTR);
    if (received <= 0) {
        return RecordReceipt::Ended;  // closed, or the connection failed
    }
    int descriptors = 0;
    for (cmsghdr* header = CMSG_FIRSTHDR(&message); header != nullptr;
         header = CMSG_NXTHDR(&message, header)) {
        if (header->cmsg_level != SOL_SOCKET || header->cmsg_type != SCM_RIGHTS) {
            continue;
        }
        // Number of ints after the header: with 4-byte ints, two descriptors leave 8 bytes, giving
        // 2.
        const std::size_t count = (header->cmsg_len - CMSG_LEN(0)) / sizeof(int);
        for (std::size_t i = 0; i < count; ++i) {
            int fd = -1;
            std::memcpy(&fd, CMSG_DATA(header) + i * sizeof(int), sizeof(int));
            // Every descriptor that came is owned here, so none is left open after a fault.
            if (descriptors++ == 0) {
                passed.Reset(fd);
            } else {
                close(fd);
            }
        }
    }
    // Example: with size 16, a 24-byte message returns 24 and is Malformed; MSG_CTRUNC marks
    // control data that did not fit kControlBytes.
    if (static_cast<std::size_t>(received) != size ||
        (message.msg_flags & (MSG_TRUNC | MSG_CTRUNC)) != 0 || descriptors > 1) {
        passed.Reset();
        return RecordReceipt::Malformed;
    }
    return RecordReceipt::Received;
}

}  // namespace norvik
