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

// The account of the user id from the password database; none when it has no entry.
std::optional<DesktopUser> UserOfUid(uid_t uid);

// The desktop user named by SUDO_UID or PKEXEC_UID while running as root; none otherwise.
std::optional<DesktopUser> FindDesktopUser();

// Gives a file or folder the root-run setup made inside the desktop user's home to that user,
// so the user can still change and delete it. Does nothing elsewhere or when not root.
void HandToDesktopUser(const std::string& path);

// Makes the folder and every missing folder above it (0755), handing each one it makes to the
// desktop user. Returns 0, or the errno of making the last folder (EEXIST when it was there).
int MakeFoldersForDesktopUser(const std::string& path);

}  // namespace norvik
