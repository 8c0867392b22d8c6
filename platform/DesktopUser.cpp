#include "platform/DesktopUser.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace norvik {
namespace {

std::optional<uid_t> UidFromEnvironment() {
    for (const char* name : {"SUDO_UID", "PKEXEC_UID"}) {
        const char* text = std::getenv(name);
        if (text == nullptr || *text == '\0') {
            continue;
        }
        char* end = nullptr;
        const unsigned long value = std::strtoul(text, &end, 10);
        if (*end == '\0' && value != 0) {
            return static_cast<uid_t>(value);
        }
    }
    return std::nullopt;
}

bool IsInside(const std::string& path, const std::string& folder) {
    if (folder.empty() || path.compare(0, folder.size(), folder) != 0) {
        return false;
    }
    return path.size() == folder.size() || path[folder.size()] == '/' || folder.back() == '/';
}

}  // namespace

std::optional<DesktopUser> FindDesktopUser() {
    if (geteuid() != 0) {
        return std::nullopt;
    }
    const std::optional<uid_t> uid = UidFromEnvironment();
    if (!uid) {
        return std::nullopt;
    }
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(*uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
        return std::nullopt;
    }
    return DesktopUser{found->pw_uid, found->pw_gid, found->pw_name, found->pw_dir};
}

void HandToDesktopUser(const std::string& path) {
    const std::optional<DesktopUser> user = FindDesktopUser();
    if (!user || !IsInside(path, user->home)) {
        return;
    }
    // lchown: a link planted in the user's home must not hand over what it points at.
    (void)lchown(path.c_str(), user->uid, user->gid);
}

}  // namespace norvik
