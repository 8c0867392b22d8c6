/*
 * Resolves the folder and every known home (password database, HOME, desktop user) and reports
 * whether the folder is the root, one of those homes or an ancestor of one.
 */
#include "system/HomeFolders.h"

#include <pwd.h>

#include <cstdlib>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/DesktopUser.h"
#include "platform/files/ResolvedPath.h"

namespace norvik {
namespace {

// Every home the password database lists; the database is walked by one thread at a time.
std::vector<std::string> AccountHomes() {
    // setpwent, getpwent_r and endpwent share one cursor over the database, so two walks at once
    // would skip or repeat entries.
    static std::mutex walking;
    std::lock_guard<std::mutex> lock(walking);
    std::vector<std::string> homes;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    setpwent();
    // A non-zero return ends the walk, keeping the homes found so far; only absolute home paths
    // are kept.
    while (getpwent_r(&entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr) {
        if (found->pw_dir != nullptr && found->pw_dir[0] == '/') {
            homes.emplace_back(found->pw_dir);
        }
    }
    endpwent();
    return homes;
}

}  // namespace

bool IsRootOrHomeOrAboveAHome(const std::string& folder) {
    const std::string resolvedFolder = ResolvedPath(folder);
    if (resolvedFolder.empty()) {
        return false;
    }
    // Root needs its own case: its prefix would be "//", which no resolved home starts with.
    if (resolvedFolder == "/") {
        return true;
    }
    std::vector<std::string> homes = AccountHomes();
    if (const char* home = std::getenv("HOME")) {
        homes.emplace_back(home);
    }
    if (const std::optional<DesktopUser> user = FindDesktopUser()) {
        homes.push_back(user->home);
    }
    // The trailing slash keeps "/home/an" from matching "/home/anna", while "/home" matches it as
    // "/home/".
    const std::string prefix = resolvedFolder + "/";
    for (const std::string& home : homes) {
        const std::string resolvedHome = ResolvedPath(home);
        if (!resolvedHome.empty() && (resolvedHome == resolvedFolder ||
                                      resolvedHome.compare(0, prefix.size(), prefix) == 0)) {
            return true;
        }
    }
    return false;
}

}  // namespace norvik
