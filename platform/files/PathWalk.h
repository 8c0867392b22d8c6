#pragma once

#include <fcntl.h>

#include <cerrno>
#include <string>

#include "platform/files/UniqueFd.h"

namespace norvik {

// How a file operation reaches its path.
enum class PathReach {
    // Not root: the path as the kernel resolves it for the process, as always.
    Plain,
    // Root, and every folder on the way is root's alone (owned by root, writable by nobody else,
    // or sticky): walked folder by folder without trusting anything another user made.
    RootOnly,
    // Root, and someone else controls a folder on the way (a user's home, for one): links are
    // refused from there on. Root works in no user's places; this keeps a stray path from leading
    // it elsewhere.
    WithoutLinks,
};

// The folder that holds a path's last component, reached safely.
struct ReachedParent {
    UniqueFd folder;  // closed for Plain: then name is the whole path
    std::string name;
    PathReach reach = PathReach::Plain;

    int FolderFd() const { return folder.IsOpen() ? folder.Get() : AT_FDCWD; }
    // The flag a final open needs so that no link another user planted is followed.
    int NoFollowFlag() const {
        return reach == PathReach::RootOnly || reach == PathReach::WithoutLinks ? O_NOFOLLOW : 0;
    }
};

// Walks to the parent folder of path (relative paths start at the working folder). With
// makeFolders, missing folders on the way are made (0755; by path when not root). A parent where
// others may add names (sticky) is RootOnly only for a last name that root made there. With
// followLastLink, a last component that is a link root may follow is followed too. Returns 0 or an
// errno value.
int ReachParent(const std::string& path, bool makeFolders, bool followLastLink, ReachedParent& out);

// Reaches path's parent (no link followed at the end) and runs act(folderFd, name); act's errno
// value, or the reach's.
template <typename Act>
int ActOnLastName(const std::string& path, bool makeFolders, Act act) {
    ReachedParent parent;
    if (const int error = ReachParent(path, makeFolders, false, parent); error != 0) {
        return error;
    }
    return act(parent.FolderFd(), parent.name.c_str());
}

// True when path is a folder that only root controls, all the way from '/': what it holds can
// only change through root. With othersMayAddNames, the folder itself may be a sticky one such
// as /tmp, where others add names of their own but cannot touch root's. When not root, true for
// any existing folder.
bool IsRootControlledFolder(const std::string& path, bool othersMayAddNames);

}  // namespace norvik
