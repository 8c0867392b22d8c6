#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace norvik {

// The person at the desktop when the setup runs as root through sudo or pkexec.
struct DesktopUser {
    uid_t uid;
    gid_t gid;
    std::string name;
    std::string home;
};

// The account of the user id from the password database; none when it has no entry.
std::optional<DesktopUser> UserOfUid(uid_t uid);

// The desktop user named by SUDO_UID or PKEXEC_UID while running as root; none otherwise.
std::optional<DesktopUser> FindDesktopUser();

// The user's primary group and every group the group database lists the user in.
std::vector<gid_t> GroupsOfUser(const DesktopUser& user);

}  // namespace norvik
