/*
 * Removes what an install list names from its program folder, then the folders the install made.
 * RemoveListedEntries opens the program folder once and reaches each entry name by name from that
 * descriptor, without following links. It removes files and links first and folders deepest first,
 * sorting each outcome into removed, kept or failed. RemoveListedInstall removes the list file and
 * the made folders only when no entry failed, longest path first.
 */
#include "package/InstallRemoval.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/files/UniqueFd.h"

namespace norvik {
namespace {

// Only an absolute path other than "/" is opened; any other path fails every entry.
bool IsWholeFolderPath(const std::string& folder) {
    return folder.size() > 1 && folder[0] == '/';
}

// Depth is the count of '/', so "a/b/c" (2) sorts before "a/b" (1).
std::size_t DepthOf(const std::string& path) {
    return static_cast<std::size_t>(std::count(path.begin(), path.end(), '/'));
}

// The folder that holds an entry, reached name by name from the program folder with no link
// followed; closed when a name on the way is missing or no real folder.
UniqueFd OpenHoldingFolder(int programFolder, const std::string& path, std::string& lastName,
                           int& error) {
    // The loop works on a duplicate descriptor, so Reset closes only copies and never the caller's
    // programFolder.
    UniqueFd folder(fcntl(programFolder, F_DUPFD_CLOEXEC, 0));
    std::size_t start = 0;
    for (std::size_t slash = path.find('/'); slash != std::string::npos;
         slash = path.find('/', start)) {
        const std::string name = path.substr(start, slash - start);
        // Each step opens the next name with O_NOFOLLOW and O_DIRECTORY, so a link or non-folder
        // on the way fails instead of leading elsewhere. For example, "a/b/c" opens a, then b, and
        // leaves lastName as "c".
        folder.Reset(
            openat(folder.Get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder.IsOpen()) {
            error = errno;
            return folder;
        }
        start = slash + 1;
    }
    lastName = path.substr(start);
    error = 0;
    return folder;
}

void RemoveEntry(int programFolder, const std::string& wholePath, const ListedEntry& entry,
                 RemovalReport& report) {
    std::string name;
    int error = 0;
    const UniqueFd holder = OpenHoldingFolder(programFolder, entry.path, name, error);
    struct stat info {};
    if (!holder.IsOpen() || fstatat(holder.Get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        // errno comes from fstatat only when the holder opened; otherwise the error stored by
        // OpenHoldingFolder is used.
        error = holder.IsOpen() ? errno : error;
        // A name on the way that is gone or no folder any more: the entry is gone with it.
        if (error != ENOENT && error != ENOTDIR) {
            report.failed.push_back(wholePath + ": " + std::strerror(error));
        }
        return;
    }
    // An entry now of another kind, such as a link where a file was, is reported and not removed.
    if (KindOfMode(info.st_mode) != entry.kind) {
        report.failed.push_back(wholePath + ": no longer what the install made");
        return;
    }
    const bool folder = entry.kind == ListedKind::Folder;
    if (unlinkat(holder.Get(), name.c_str(), folder ? AT_REMOVEDIR : 0) == 0) {
        report.removed.push_back(wholePath);
    } else if (folder && (errno == ENOTEMPTY || errno == EEXIST)) {
        report.keptFolders.push_back(wholePath);
    } else if (errno != ENOENT) {
        report.failed.push_back(wholePath + ": " + std::strerror(errno));
    }
}

void RemoveMadeFolder(const std::string& folder, RemovalReport& report) {
    // Made folders are absolute paths and are removed by path, not through the program folder's
    // descriptor.
    if (rmdir(folder.c_str()) == 0) {
        report.removed.push_back(folder);
    } else if (errno == ENOTEMPTY || errno == EEXIST) {
        report.keptFolders.push_back(folder);
    } else if (errno != ENOENT) {
        report.failed.push_back(folder + ": " + std::strerror(errno));
    }
}

}  // namespace

void RemovalReport::Add(const RemovalReport& other) {
    removed.insert(removed.end(), other.removed.begin(), other.removed.end());
    keptFolders.insert(keptFolders.end(), other.keptFolders.begin(), other.keptFolders.end());
    failed.insert(failed.end(), other.failed.begin(), other.failed.end());
}

RemovalReport RemoveListedEntries(const std::string& programFolder,
                                  const std::vector<ListedEntry>& entries) {
    RemovalReport report;
    const UniqueFd folder(
        IsWholeFolderPath(programFolder)
            ? open(programFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
            : -1);
    if (!folder.IsOpen()) {
        // Without the folder, each entry becomes one failure, so the report shows that nothing was
        // removed.
        for (const ListedEntry& entry : entries) {
            report.failed.push_back(programFolder + "/" + entry.path +
                                    ": the program folder is no whole path of a real folder");
        }
        return report;
    }
    std::vector<ListedEntry> folders;
    // Files and links go first, so folders may already be empty when their turn comes.
    for (const ListedEntry& entry : entries) {
        if (entry.kind == ListedKind::Folder) {
            folders.push_back(entry);
        } else {
            RemoveEntry(folder.Get(), programFolder + "/" + entry.path, entry, report);
        }
    }
    // stable_sort keeps list order among folders of equal depth.
    std::stable_sort(folders.begin(), folders.end(),
                     [](const ListedEntry& a, const ListedEntry& b) {
                         return DepthOf(a.path) > DepthOf(b.path);
                     });
    for (const ListedEntry& entry : folders) {
        RemoveEntry(folder.Get(), programFolder + "/" + entry.path, entry, report);
    }
    return report;
}

RemovalReport RemoveListedInstall(const InstallList& list) {
    RemovalReport report = RemoveListedEntries(list.programFolder, list.entries);
    // After any failed entry, the list and made folders stay, so a later run can still read what
    // is left.
    if (!report.failed.empty()) {
        return report;
    }
    // The list itself is removed as a plain file entry, after every listed entry.
    report.Add(RemoveListedEntries(list.programFolder, {{ListedKind::File, kInstallListName}}));
    std::vector<std::string> made = list.madeFolders;
    // Longer paths go first, so each made folder is removed before the folders above it, whose
    // paths are its shorter prefixes.
    std::stable_sort(made.begin(), made.end(), [](const std::string& a, const std::string& b) {
        return a.size() > b.size();
    });
    for (const std::string& folder : made) {
        RemoveMadeFolder(folder, report);
    }
    return report;
}

}  // namespace norvik
