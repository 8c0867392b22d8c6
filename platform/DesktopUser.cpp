#include "platform/DesktopUser.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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

int MakeFolderForDesktopUser(const std::string& path) {
    if (mkdir(path.c_str(), 0755) != 0) {
        return errno;
    }
    HandToDesktopUser(path);
    return 0;
}

}  // namespace

std::optional<DesktopUser> UserOfUid(uid_t uid) {
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr) {
        return std::nullopt;
    }
    return DesktopUser{found->pw_uid, found->pw_gid, found->pw_name, found->pw_dir};
}

std::optional<DesktopUser> FindDesktopUser() {
    if (geteuid() != 0) {
        return std::nullopt;
    }
    const std::optional<uid_t> uid = UidFromEnvironment();
    return uid ? UserOfUid(*uid) : std::nullopt;
}

void HandToDesktopUser(const std::string& path) {
    const std::optional<DesktopUser> user = FindDesktopUser();
    if (!user || !IsInside(path, user->home)) {
        return;
    }
    // lchown: a link planted in the user's home must not hand over what it points at.
    (void)lchown(path.c_str(), user->uid, user->gid);
}

int MakeFoldersForDesktopUser(const std::string& path) {
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        MakeFolderForDesktopUser(path.substr(0, slash));
    }
    // A trailing slash names a folder whose parts are all made by now.
    if (path.empty()) {
        return ENOENT;
    }
    return path.back() == '/' ? 0 : MakeFolderForDesktopUser(path);
}

}  // namespace norvik
