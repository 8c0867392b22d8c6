/*
 * Finds the account of the person who started a root-run setup through sudo or pkexec, and lists
 * that account's groups. FindDesktopUser reads a uid from the environment only when the effective
 * uid is 0, then looks it up with UserOfUid. GroupsOfUser keeps each account's group list in a
 * cache behind a mutex, so later calls for the same uid, gid and name skip the group database.
 */
#include "platform/DesktopUser.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <tuple>

namespace norvik {
namespace {

// SUDO_UID is tried before PKEXEC_UID. A value with trailing text, or one equal to 0, is skipped,
// so "1000x" or "0" falls through to the next name.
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

std::vector<gid_t> ReadGroupList(const DesktopUser& user) {
    // When 64 slots are too few, getgrouplist fails and sets count to the size it needs, so the
    // second call gets a buffer that is large enough. The final resize trims the vector to the
    // count actually filled.
    int count = 64;
    std::vector<gid_t> groups(static_cast<std::size_t>(count));
    if (getgrouplist(user.name.c_str(), user.gid, groups.data(), &count) < 0) {
        groups.resize(static_cast<std::size_t>(count));
        getgrouplist(user.name.c_str(), user.gid, groups.data(), &count);
    }
    groups.resize(static_cast<std::size_t>(count));
    return groups;
}

}  // namespace

std::optional<DesktopUser> UserOfUid(uid_t uid) {
    // A 16384-byte buffer holds the entry's strings. A lookup error and a uid without an entry
    // both give none.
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

std::vector<gid_t> GroupsOfUser(const DesktopUser& user) {
    // Every file the setup touches as the user asks for these; the group database is read once.
    static std::mutex mutex;
    static std::map<std::tuple<uid_t, gid_t, std::string>, std::vector<gid_t>> known;
    const auto key = std::make_tuple(user.uid, user.gid, user.name);
    std::lock_guard<std::mutex> lock(mutex);
    auto found = known.find(key);
    if (found == known.end()) {
        found = known.emplace(key, ReadGroupList(user)).first;
    }
    return found->second;
}

}  // namespace norvik
