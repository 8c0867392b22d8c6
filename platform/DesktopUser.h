#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace norvik {

// The person at the desktop when the setup runs as root through sudo or pkexec.
struct DesktopUser {
    uid_t uid;
    gid_t gid;
    std::string name;
    std::string home;
};

// The desktop user named by SUDO_UID or PKEXEC_UID while running as root; none otherwise.
std::optional<DesktopUser> FindDesktopUser();

// Gives a file or folder the root-run setup made inside the desktop user's home to that user,
// so the user can still change and delete it. Does nothing elsewhere or when not root.
void HandToDesktopUser(const std::string& path);

}  // namespace norvik
