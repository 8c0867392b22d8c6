#pragma once

#include <sys/types.h>

#include <optional>
#include <vector>

#include "platform/DesktopUser.h"

namespace norvik {

// While it lives, the calling thread touches files with the desktop user's rights: file-system
// user and group ids and the supplementary groups of that user, on this thread only (other
// threads keep root's). Files it makes belong to the user, and links the user planted lead only
// where the user could go anyway. Without a user it changes nothing.
class DesktopUserIdentity {
  public:
    explicit DesktopUserIdentity(const std::optional<DesktopUser>& user);
    ~DesktopUserIdentity();
    DesktopUserIdentity(const DesktopUserIdentity&) = delete;
    DesktopUserIdentity& operator=(const DesktopUserIdentity&) = delete;

    // False when the switch failed; the thread then kept its own identity and must not go on
    // with the file work meant for the user.
    bool Taken() const { return taken_; }

  private:
    void Restore();

    bool active_ = false;
    bool taken_ = true;
    uid_t savedFsUid_ = 0;
    gid_t savedFsGid_ = 0;
    int savedDumpable_ = -1;
    std::vector<gid_t> savedGroups_;
};

}  // namespace norvik
