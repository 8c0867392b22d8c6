#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace norvik::testing {

// A system account made for one test (root only), whose home is the given folder; removed again
// with its group when the test ends. The setup sees it as the person at the desktop once
// SUDO_UID names it.
class DesktopUserAccount {
  public:
    explicit DesktopUserAccount(const std::string& home);
    ~DesktopUserAccount();
    DesktopUserAccount(const DesktopUserAccount&) = delete;
    DesktopUserAccount& operator=(const DesktopUserAccount&) = delete;

    bool Made() const { return uid_ != 0; }
    uid_t Uid() const { return uid_; }
    gid_t Gid() const { return gid_; }
    std::string UidText() const { return std::to_string(uid_); }

  private:
    std::string name_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
};

// Runs action in a child process as the window side of a split runs, the account's for good when
// root (its group as the only one); true when the action returned true.
bool RunAsAccount(uid_t uid, gid_t gid, const std::function<bool()>& action);

// The owner of a file or folder (not following a link); -1 when nothing is there.
long OwnerOf(const std::string& path);

}  // namespace norvik::testing
