#pragma once

#include <cstddef>

#include "platform/files/UniqueFd.h"

namespace norvik {

// Records of a fixed size over a local socket pair of the SOCK_SEQPACKET kind: each record is one
// message, and an open file may travel with it (SCM_RIGHTS).

// How a receive ended.
enum class RecordReceipt {
    Received,   // one whole record, with at most one descriptor
    Ended,      // the other side closed its end
    Malformed,  // a message of another size, a cut one, or more than one descriptor
};

// A connected pair of such sockets, both close-on-exec; false when the kernel refused.
bool MakeRecordSocketPair(UniqueFd& first, UniqueFd& second);
// Sends one record, with passedFd attached when it is not -1; false when the record did not go
// whole (the other side has gone, for one).
bool SendRecord(int socket, const void* record, std::size_t size, int passedFd = -1);
// Waits for one record of exactly size bytes; a descriptor sent with it lands in passed
// (close-on-exec), else passed is closed.
RecordReceipt ReceiveRecord(int socket, void* record, std::size_t size, UniqueFd& passed);

}  // namespace norvik
