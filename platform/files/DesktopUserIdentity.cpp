#include "platform/files/DesktopUserIdentity.h"

#include <sys/fsuid.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace norvik {
namespace {

// glibc's setgroups changes every thread of the process; the system call alone changes only the
// calling thread's groups, which is what a per-thread identity needs.
bool SetThreadGroups(const std::vector<gid_t>& groups) {
    return syscall(SYS_setgroups, groups.size(), groups.data()) == 0;
}

std::vector<gid_t> ThreadGroups() {
    const long count = syscall(SYS_getgroups, 0, nullptr);
    std::vector<gid_t> groups(count > 0 ? static_cast<std::size_t>(count) : 0);
    if (count > 0 && syscall(SYS_getgroups, count, groups.data()) != count) {
        groups.clear();
    }
    return groups;
}

// setfsuid reports no failure; asking with an invalid id gives the current one.
uid_t CurrentFsUid() {
    return static_cast<uid_t>(setfsuid(static_cast<uid_t>(-1)));
}

gid_t CurrentFsGid() {
    return static_cast<gid_t>(setfsgid(static_cast<gid_t>(-1)));
}

}  // namespace

DesktopUserIdentity::DesktopUserIdentity(const std::optional<DesktopUser>& user) {
    if (!user) {
        return;
    }
    savedFsUid_ = CurrentFsUid();
    savedFsGid_ = CurrentFsGid();
    savedGroups_ = ThreadGroups();
    savedDumpable_ = prctl(PR_GET_DUMPABLE);
    active_ = true;
    taken_ = SetThreadGroups(GroupsOfUser(*user));
    if (taken_) {
        setfsgid(user->gid);
        setfsuid(user->uid);
        taken_ = CurrentFsGid() == user->gid && CurrentFsUid() == user->uid;
    }
    if (!taken_) {
        Restore();
    }
}

DesktopUserIdentity::~DesktopUserIdentity() {
    Restore();
}

void DesktopUserIdentity::Restore() {
    if (!active_) {
        return;
    }
    active_ = false;
    setfsuid(savedFsUid_);
    setfsgid(savedFsGid_);
    SetThreadGroups(savedGroups_);
    // The kernel marks a process whose file-system ids change as not dumpable; keep it as it was.
    if (savedDumpable_ == 1 && prctl(PR_GET_DUMPABLE) != 1) {
        prctl(PR_SET_DUMPABLE, 1);
    }
}

}  // namespace norvik
