/*
 * Gives up root for good: the supplementary groups first, then the group ids, then the user ids,
 * and then it checks that every id took and that root cannot be regained.
 */
#include "platform/process/UserDrop.h"

#include <grp.h>
#include <unistd.h>

namespace norvik {

bool DropToUserForGood(uid_t uid, gid_t gid, const std::vector<gid_t>& groups) {
    // The groups go first because setgroups and setresgid need the privilege that setresuid gives
    // up; uid 0 is refused.
    if (uid == 0 || setgroups(groups.size(), groups.data()) != 0 || setresgid(gid, gid, gid) != 0 ||
        setresuid(uid, uid, uid) != 0) {
        return false;
    }
    uid_t real = 0;
    uid_t effective = 0;
    uid_t saved = 0;
    gid_t realGroup = 0;
    gid_t effectiveGroup = 0;
    gid_t savedGroup = 0;
    return getresuid(&real, &effective, &saved) == 0 && real == uid && effective == uid &&
           saved == uid && getresgid(&realGroup, &effectiveGroup, &savedGroup) == 0 &&
           realGroup == gid && effectiveGroup == gid && savedGroup == gid && setuid(0) != 0 &&
           seteuid(0) != 0;
}

}  // namespace norvik
