#pragma once

#include <sys/types.h>

#include <vector>

namespace norvik {

// Gives up root in this process for good and becomes the account: its supplementary groups, then
// its group and user id, real, effective and saved alike. True only when no way back is left:
// every id is the account's and asking for root again fails. Only system calls: fit for a child
// between fork and exec.
bool DropToUserForGood(uid_t uid, gid_t gid, const std::vector<gid_t>& groups);

}  // namespace norvik
