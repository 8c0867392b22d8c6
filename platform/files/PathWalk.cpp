/*
 * Resolves a path for a root process one component at a time, starting from an O_PATH descriptor
 * on '/', so each folder and link is judged by owner and mode before use. ParentWalk starts at
 * RootOnly and drops for good to WithoutLinks at the first folder or link someone else could
 * change; from then on any link ends the walk with ELOOP. Run hands back the open parent folder,
 * the last name and that reach, for *at calls on the name. Not run as root, ReachParent passes the
 * path through unchanged.
 */
#include "platform/files/PathWalk.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <deque>
#include <vector>

namespace norvik {
namespace {

constexpr int kMaxLinks = 40;

// Empty parts and "." are dropped while ".." is kept for the walk to resolve; "/a//./b/" gives a,
// b.
std::deque<std::string> Components(const std::string& path) {
    std::deque<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) {
            end = path.size();
        }
        std::string part = path.substr(start, end - start);
        if (!part.empty() && part != ".") {
            parts.push_back(std::move(part));
        }
        start = end + 1;
    }
    return parts;
}

std::string AbsolutePath(const std::string& path) {
    if (!path.empty() && path[0] == '/') {
        return path;
    }
    // A relative path is joined to the working directory; if that cannot be read, the empty result
    // makes ReachParent return ENOENT.
    std::vector<char> folder(4096);
    return getcwd(folder.data(), folder.size()) != nullptr ? std::string(folder.data()) + "/" + path
                                                           : std::string();
}

bool OthersMayWrite(const struct stat& info) {
    return (info.st_mode & S_IWOTH) != 0 || ((info.st_mode & S_IWGRP) != 0 && info.st_gid != 0);
}

// Nobody but root can change where this folder or link leads. In a sticky folder others may add
// names but not replace root's, and every name on the way must be root's anyway.
bool IsRootsAlone(const struct stat& info) {
    if (info.st_uid != 0) {
        return false;
    }
    // A link counts by owner alone, as its mode bits grant nothing; a sticky root folder passes
    // even when others may write it.
    return S_ISLNK(info.st_mode) || !OthersMayWrite(info) ||
           (S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX) != 0);
}

// Nobody but root can add a name to this folder either.
bool HoldsOnlyRootsNames(const struct stat& info) {
    return info.st_uid == 0 && !OthersMayWrite(info);
}

UniqueFd OpenRoot() {
    return UniqueFd(open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
}

int ReadLink(int folder, const std::string& name, std::string& target) {
    std::vector<char> buffer(4096);
    const ssize_t length = readlinkat(folder, name.c_str(), buffer.data(), buffer.size());
    if (length < 0) {
        return errno;
    }
    // A result that fills the buffer may have been cut short, and an empty target names nothing,
    // so both count as too long.
    if (length == 0 || static_cast<std::size_t>(length) == buffer.size()) {
        return ENAMETOOLONG;
    }
    target.assign(buffer.data(), static_cast<std::size_t>(length));
    return 0;
}

// One walk from '/' to the parent of a path, folder by folder.
class ParentWalk {
  public:
    ParentWalk(std::deque<std::string> pending, bool makeFolders, bool followLastLink)
        : pending_(std::move(pending)),
          makeFolders_(makeFolders),
          followLastLink_(followLastLink),
          folder_(OpenRoot()) {}

    // With judgeLastFolder, the folder that holds the last name counts as root's alone only when
    // nobody else can add names to it.
    int Run(ReachedParent& out, bool judgeLastFolder) {
        if (!folder_.IsOpen()) {
            return errno;
        }
        // Every name but the last is walked, and the last too when it is a link that may be
        // followed, whose target's parts then join pending_.
        while (pending_.size() > 1 || (pending_.size() == 1 && LastIsLinkToFollow())) {
            if (const int error = StepAsRoot(); error != 0) {
                return error;
            }
        }
        // With nothing left, as for "/" itself or a link to "/", there is no last name to give.
        if (pending_.empty()) {
            return EINVAL;
        }
        // A sticky root folder such as /tmp passed IsRootsAlone, so here the last name in it must
        // be root's as well.
        if (judgeLastFolder && reach_ == PathReach::RootOnly && !LastNameIsRoots()) {
            LeaveRootOnly();
        }
        out.folder = std::move(folder_);
        out.name = pending_.front();
        out.reach = reach_;
        return 0;
    }

  private:
    bool LastIsLinkToFollow() const {
        struct stat info {};
        // The last component is followed only in a root-only walk and only when the link itself is
        // root's.
        return followLastLink_ && reach_ == PathReach::RootOnly &&
               fstatat(folder_.Get(), pending_.front().c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
               S_ISLNK(info.st_mode) && IsRootsAlone(info);
    }

    // Where others may add names (a sticky folder such as /tmp) the last name may be anyone's;
    // one that root made there stays root's, as others cannot remove or replace it.
    bool LastNameIsRoots() const {
        struct stat folder {};
        struct stat last {};
        return fstat(folder_.Get(), &folder) == 0 &&
               (HoldsOnlyRootsNames(folder) || (fstatat(folder_.Get(), pending_.front().c_str(),
                                                        &last, AT_SYMLINK_NOFOLLOW) == 0 &&
                                                last.st_uid == 0));
    }

    std::string TakeNext() {
        std::string name = std::move(pending_.front());
        pending_.pop_front();
        return name;
    }

    void LeaveRootOnly() { reach_ = PathReach::WithoutLinks; }

    int StatOrMake(const std::string& name, struct stat& info) const {
        if (fstatat(folder_.Get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
            return 0;
        }
        if (errno != ENOENT || !makeFolders_) {
            return errno;
        }
        // EEXIST is tolerated when another process made the folder between the two calls; the
        // re-stat judges whatever stands there now.
        if (mkdirat(folder_.Get(), name.c_str(), 0755) != 0 && errno != EEXIST) {
            return errno;
        }
        return fstatat(folder_.Get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
    }

    int FollowLink(const std::string& name) {
        // Once the walk has left root-only ground, no link is followed; the count of 40 bounds
        // loops such as a link pointing at itself.
        if (reach_ == PathReach::WithoutLinks || ++links_ > kMaxLinks) {
            return ELOOP;
        }
        std::string target;
        if (const int error = ReadLink(folder_.Get(), name, target); error != 0) {
            return error;
        }
        // ReadLink never returns an empty target, so this index is safe. An absolute target
        // restarts from '/', a relative one from the folder holding the link, and the reach stays
        // as it was.
        if (target[0] == '/') {
            folder_ = OpenRoot();
        }
        std::deque<std::string> parts = Components(target);
        pending_.insert(pending_.begin(), parts.begin(), parts.end());
        return 0;
    }

    int StepAsRoot() {
        const std::string name = TakeNext();
        struct stat info {};
        if (const int error = StatOrMake(name, info); error != 0) {
            return error;
        }
        if (reach_ == PathReach::RootOnly && !IsRootsAlone(info)) {
            LeaveRootOnly();
        }
        if (S_ISLNK(info.st_mode)) {
            return FollowLink(name);
        }
        if (!S_ISDIR(info.st_mode)) {
            return ENOTDIR;
        }
        // The folder is opened without following links and then judged again through the
        // descriptor, so a folder swapped in after the fstatat is the one checked.
        UniqueFd next(
            openat(folder_.Get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!next.IsOpen()) {
            return errno;
        }
        if (reach_ == PathReach::RootOnly &&
            (fstat(next.Get(), &info) != 0 || !IsRootsAlone(info))) {
            LeaveRootOnly();
        }
        folder_ = std::move(next);
        return 0;
    }

    std::deque<std::string> pending_;
    const bool makeFolders_;
    const bool followLastLink_;
    UniqueFd folder_;
    PathReach reach_ = PathReach::RootOnly;
    int links_ = 0;
};

}  // namespace

int ReachParent(const std::string& path, bool makeFolders, bool followLastLink,
                ReachedParent& out) {
    out = ReachedParent{};
    if (geteuid() != 0) {
        if (makeFolders) {
            for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
                 slash = path.find('/', slash + 1)) {
                // Errors are ignored, EEXIST for a folder already there included. Starting the
                // search at index 1 skips the leading slash of an absolute path.
                mkdir(path.substr(0, slash).c_str(), 0755);
            }
        }
        out.name = path;
        return path.empty() ? ENOENT : 0;
    }
    const std::string absolute = AbsolutePath(path);
    if (absolute.empty()) {
        return ENOENT;
    }
    return ParentWalk(Components(absolute), makeFolders, followLastLink).Run(out, true);
}

bool IsRootControlledFolder(const std::string& path, bool othersMayAddNames) {
    struct stat info {};
    if (geteuid() != 0) {
        return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
    }
    // Walked as the parent of a name inside it, the folder itself is judged like every other.
    std::deque<std::string> parts = Components(AbsolutePath(path));
    // A dummy last name makes the folder the walk's parent, so it is judged as every folder on a
    // walk is; Run skips the last-name check, since the dummy need not exist.
    parts.push_back("probe");
    ReachedParent inside;
    return ParentWalk(std::move(parts), false, false).Run(inside, false) == 0 &&
           inside.reach == PathReach::RootOnly && fstat(inside.FolderFd(), &info) == 0 &&
           S_ISDIR(info.st_mode) && (othersMayAddNames || HoldsOnlyRootsNames(info));
}

}  // namespace norvik
