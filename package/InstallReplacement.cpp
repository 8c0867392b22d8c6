/*
 * Replaces an earlier install in a program folder with what an unpack staged beside it.
 * ReplaceEarlierInstall reads the earlier list and the staged tree, then uses FindForeignInTheWay
 * to check each name it will take. A name passes when it is absent, a folder to merge into, or an
 * entry the earlier list names with the kind found there. It then writes a list naming both
 * installs' entries, renames staged entries in through StagedMove, removes earlier entries the new
 * install lacks, and rewrites the list with the new install's entries only. Writing the combined
 * list before anything moves keeps the folder's contents named at every step.
 */
#include "package/InstallReplacement.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>

#include "platform/files/UniqueFd.h"

namespace norvik {
namespace {

using EarlierKinds = std::map<std::string, ListedKind>;

// Lists through a duplicate of folderFd because closedir closes the descriptor fdopendir took, so
// the caller's descriptor stays open. A folder that cannot be listed gives no names and so looks
// empty. Sorting gives byte order whatever order readdir returns.
std::vector<std::string> NamesIn(int folderFd) {
    std::vector<std::string> names;
    const int listingFd = fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
    DIR* listing = listingFd >= 0 ? fdopendir(listingFd) : nullptr;
    if (listing == nullptr) {
        if (listingFd >= 0) {
            close(listingFd);
        }
        return names;
    }
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
    }
    closedir(listing);
    std::sort(names.begin(), names.end());
    return names;
}

// Each entry is pushed before its contents are listed, so a folder always comes before what it
// holds. Paths are relative: prefix "lib/" and name "x.so" give "lib/x.so". An entry gone before
// fstatat is skipped. A folder that cannot be opened is listed, but its contents are not.
void ListInto(int folderFd, const std::string& prefix, std::vector<ListedEntry>& entries) {
    for (const std::string& name : NamesIn(folderFd)) {
        struct stat info {};
        if (fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        const std::string path = prefix + name;
        entries.push_back({KindOfMode(info.st_mode), path});
        if (S_ISDIR(info.st_mode)) {
            // openat relative to folderFd with O_NOFOLLOW keeps the walk inside the tree even if a
            // link replaced the folder after fstatat.
            const UniqueFd child(
                openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (child.IsOpen()) {
                ListInto(child.Get(), path + "/", entries);
            }
        }
    }
}

// "a/b/c" gives "a/b"; a top-level name gives "", which is never in the absent set because every
// listed path has a name.
std::string ParentOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// "lib/x" and "lib" are within "lib"; "libx" is not, because the compared prefix includes the
// slash.
bool IsWithin(const std::string& path, const std::string& folder) {
    return path == folder || path.compare(0, folder.size() + 1, folder + "/") == 0;
}

// Whether everything under the earlier install's folder at path is the earlier install's own.
bool HoldsOnlyEarlierEntries(const std::string& programFolder, const std::string& path,
                             const EarlierKinds& earlier) {
    // Listed paths are relative to the folder at path, so they are prefixed to match list keys:
    // "share" holding "doc/a" looks up "share/doc/a". A folder that is empty or cannot be opened
    // yields nothing, and so gives true.
    for (const ListedEntry& inside : ListFolderTree(programFolder + "/" + path)) {
        const auto found = earlier.find(path + "/" + inside.path);
        if (found == earlier.end() || found->second != inside.kind) {
            return false;
        }
    }
    return true;
}

// The first place in the program folder where a staged entry would replace something that is
// not the earlier install's; empty when there is none. Folders that are there already and not
// the earlier install's, which staged folders merge into, go to foreignFolders: the install
// puts files into them but did not make them.
std::string FindForeignInTheWay(const std::string& programFolder,
                                const std::vector<ListedEntry>& staged, const EarlierKinds& earlier,
                                std::set<std::string>& foreignFolders) {
    // staged lists parents first, so once a folder is found absent, its descendants are recorded
    // absent without lstat because they move in with it.
    std::set<std::string> absent;  // staged folders that move in whole, with what they hold
    for (const ListedEntry& entry : staged) {
        if (absent.count(ParentOf(entry.path)) != 0) {
            absent.insert(entry.path);
            continue;
        }
        const std::string target = programFolder + "/" + entry.path;
        struct stat info {};
        if (lstat(target.c_str(), &info) != 0) {
            // Any lstat error other than ENOENT counts as in the way, since what stands there
            // cannot be known.
            if (errno != ENOENT) {
                return target;
            }
            absent.insert(entry.path);
            continue;
        }
        const ListedKind there = KindOfMode(info.st_mode);
        const auto found = earlier.find(entry.path);
        // A folder over a folder merges and never blocks. If the earlier list does not name it as
        // a folder, it is foreign, and the new list will not claim it.
        if (entry.kind == ListedKind::Folder && there == ListedKind::Folder) {
            if (found == earlier.end() || found->second != ListedKind::Folder) {
                foreignFolders.insert(entry.path);
            }
            continue;
        }
        // Otherwise the staged entry replaces what is there. That is allowed only when the earlier
        // list names the path with the kind found now; a listed File found as a link blocks. An
        // earlier folder being replaced must also hold only earlier entries, since all of it goes.
        if (found == earlier.end() || found->second != there ||
            (there == ListedKind::Folder &&
             !HoldsOnlyEarlierEntries(programFolder, entry.path, earlier))) {
            return target;
        }
    }
    return std::string();
}

// The earlier install's entries at path and inside it.
std::vector<ListedEntry> EarlierEntriesWithin(const std::vector<ListedEntry>& earlier,
                                              const std::string& path) {
    // Linear scan that keeps the earlier list's order.
    std::vector<ListedEntry> within;
    for (const ListedEntry& entry : earlier) {
        if (IsWithin(entry.path, path)) {
            within.push_back(entry);
        }
    }
    return within;
}

// Moves the staged entries of one folder into its place in the program folder, merging folders
// both have; what stands in the way is the earlier install's (FindForeignInTheWay said so).
class StagedMove {
  public:
    // Holds references only, so a StagedMove must not outlive the strings, list and report it was
    // built from.
    StagedMove(const std::string& staging, const std::string& programFolder,
               const std::vector<ListedEntry>& earlier, RemovalReport& report)
        : staging_(staging), programFolder_(programFolder), earlier_(earlier), report_(report) {}

    // True when every entry moved.
    bool Folder(const std::string& path) {
        // An empty path means the staging root. A failed entry does not stop the loop, and moved
        // is ANDed after the call so Entry still runs once moved is false.
        bool moved = true;
        const std::string from = path.empty() ? staging_ : staging_ + "/" + path;
        const UniqueFd fromFd(open(from.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!fromFd.IsOpen()) {
            return false;
        }
        for (const std::string& name : NamesIn(fromFd.Get())) {
            if (path.empty() && name == kInstallListName) {
                continue;  // the list is written by the install, never taken from the archive
            }
            moved = Entry(path.empty() ? name : path + "/" + name) && moved;
        }
        return moved;
    }

  private:
    // Absent target: plain rename. Folder over folder: merge by recursing. Folder target for a
    // file or link: remove the earlier entries within it first. Folder source over a non-folder:
    // unlink the target, because rename cannot put a directory over a non-directory. A file over a
    // file is replaced atomically by rename.
    bool Entry(const std::string& path) {
        const std::string source = staging_ + "/" + path;
        const std::string target = programFolder_ + "/" + path;
        struct stat sourceInfo {};
        struct stat targetInfo {};
        if (lstat(source.c_str(), &sourceInfo) != 0) {
            return false;
        }
        if (lstat(target.c_str(), &targetInfo) == 0) {
            const bool sourceIsFolder = S_ISDIR(sourceInfo.st_mode);
            const bool targetIsFolder = S_ISDIR(targetInfo.st_mode);
            if (sourceIsFolder && targetIsFolder) {
                return Folder(path);
            }
            if (targetIsFolder) {
                report_.Add(
                    RemoveListedEntries(programFolder_, EarlierEntriesWithin(earlier_, path)));
            } else if (sourceIsFolder) {
                unlink(target.c_str());
            }
        }
        return rename(source.c_str(), target.c_str()) == 0;
    }

    const std::string& staging_;
    const std::string& programFolder_;
    const std::vector<ListedEntry>& earlier_;
    RemovalReport& report_;
};

// Longest first puts each folder before its parents, since a parent's path is shorter. Ties are
// broken by byte order so duplicates sit together for unique: {"/opt/a/b", "/opt/a"} plus
// {"/opt/a"} gives "/opt/a/b", "/opt/a".
std::vector<std::string> MergedMadeFolders(std::vector<std::string> made,
                                           const std::vector<std::string>& earlierMade) {
    made.insert(made.end(), earlierMade.begin(), earlierMade.end());
    std::sort(made.begin(), made.end(), [](const std::string& a, const std::string& b) {
        return a.size() != b.size() ? a.size() > b.size() : a < b;
    });
    made.erase(std::unique(made.begin(), made.end()), made.end());
    return made;
}

}  // namespace

std::vector<ListedEntry> ListFolderTree(const std::string& folder) {
    std::vector<ListedEntry> entries;
    // With O_NOFOLLOW, a folder that is itself a link yields no entries.
    const UniqueFd folderFd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (folderFd.IsOpen()) {
        ListInto(folderFd.Get(), "", entries);
    }
    return entries;
}

ReplacementOutcome ReplaceEarlierInstall(const std::string& staging,
                                         const std::string& programFolder,
                                         const std::vector<std::string>& madeFolders) {
    ReplacementOutcome outcome;
    InstallList earlier;
    // When there is no earlier list, earlier stays empty, so anything already in the way blocks
    // the install unless it is a folder to merge into.
    outcome.earlierList = ReadInstallList(programFolder, earlier);
    EarlierKinds earlierKinds;
    for (const ListedEntry& entry : earlier.entries) {
        earlierKinds[entry.path] = entry.kind;
    }
    std::vector<ListedEntry> staged;
    for (ListedEntry& entry : ListFolderTree(staging)) {
        // Drops the install list and anything under that name, matching StagedMove, which skips it
        // at the top level.
        if (!IsWithin(entry.path, kInstallListName)) {
            staged.push_back(std::move(entry));
        }
    }
    std::set<std::string> foreignFolders;
    const std::string inTheWay =
        FindForeignInTheWay(programFolder, staged, earlierKinds, foreignFolders);
    if (!inTheWay.empty()) {
        outcome.problem = inTheWay + " is not of an earlier install";
        return outcome;
    }
    std::set<std::string> stagedPaths;
    std::vector<ListedEntry> made;
    // made is what the new list claims: every staged entry except folders that were there already
    // and foreign.
    for (const ListedEntry& entry : staged) {
        stagedPaths.insert(entry.path);
        if (foreignFolders.count(entry.path) == 0) {
            made.push_back(entry);
        }
    }
    std::vector<ListedEntry> earlierOnly;
    // Entries of the earlier install that the new one lacks. They are removed only after
    // everything has moved.
    for (const ListedEntry& entry : earlier.entries) {
        if (stagedPaths.count(entry.path) == 0) {
            earlierOnly.push_back(entry);
        }
    }
    // While files move, the list names both installs', so that whatever is in the folder at any
    // moment is named and an interrupted run leaves nothing unaccounted for.
    InstallList list{programFolder, MergedMadeFolders(madeFolders, earlier.madeFolders), made};
    InstallList both = list;
    both.entries.insert(both.entries.end(), earlierOnly.begin(), earlierOnly.end());
    if (!WriteInstallList(both, programFolder)) {
        outcome.problem = programFolder + "/" + kInstallListName + " cannot be written";
        return outcome;
    }
    StagedMove move(staging, programFolder, earlier.entries, outcome.earlier);
    // On failure the combined list stays written, so every entry either install left in the folder
    // is still named.
    if (!move.Folder("")) {
        outcome.problem = "not every file could be moved into " + programFolder;
        return outcome;
    }
    // Entries that fail to go are recorded in outcome.earlier but do not stop the replacement.
    outcome.earlier.Add(RemoveListedEntries(programFolder, earlierOnly));
    if (!WriteInstallList(list, programFolder)) {
        outcome.problem = programFolder + "/" + kInstallListName + " cannot be written";
        return outcome;
    }
    outcome.replaced = true;
    return outcome;
}

}  // namespace norvik
