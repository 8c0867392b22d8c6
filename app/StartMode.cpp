/*
 * Picks the start mode from the effective user, the first argument and the descriptors. A helper
 * or window-side switch counts only when its descriptor is a SOCK_SEQPACKET socket; otherwise the
 * ordinary root or plain-user mode follows.
 */
#include "app/StartMode.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

#include "platform/DesktopUser.h"

namespace norvik {
namespace {

bool IsSeqPacketSocket(int fd) {
    int type = 0;
    socklen_t size = sizeof type;
    return getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) == 0 && type == SOCK_SEQPACKET;
}

bool FirstArgumentIs(int argc, char** argv, const char* text) {
    // Only argv[1] is compared; later arguments are never read.
    return argc >= 2 && std::strcmp(argv[1], text) == 0;
}

}  // namespace

StartMode ChooseStartMode(int argc, char** argv) {
    const bool root = geteuid() == 0;
    if (root && FirstArgumentIs(argc, argv, kRootHelperSwitch) && IsSeqPacketSocket(STDIN_FILENO)) {
        return StartMode::RootHelper;
    }
    if (!root && FirstArgumentIs(argc, argv, kWindowSideSwitch) &&
        IsSeqPacketSocket(kWindowSideSocket)) {
        return StartMode::WindowSide;
    }
    if (root) {
        return FindDesktopUser() ? StartMode::SplitForUser : StartMode::OneProcess;
    }
    return StartMode::AskForRights;
}

}  // namespace norvik
