/*
 * Makes a program folder with any missing parents and keeps a process-wide set of the folders it
 * made, so an install can later name them for removal. MakeProgramFolderTree notes which folders
 * along the path are missing before calling MakeDirectoryTree, then records their resolved paths.
 * FoldersMadeAlong looks up a folder's resolved ancestors in that set. madeMutex guards the set
 * between threads.
 */
#include "package/ProgramFolderTree.h"

#include <sys/stat.h>

#include <mutex>
#include <set>

#include "platform/TextCodec.h"
#include "platform/files/ResolvedPath.h"
#include "system/DirectoryTree.h"

namespace norvik {
namespace {

std::mutex madeMutex;
std::set<std::string> madeFolders;  // resolved paths

bool Exists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

// The path and every folder above it, each without a trailing '/', "/" left out.
std::vector<std::string> FoldersAlong(const std::string& path) {
    std::vector<std::string> folders;
    // The search starts at 1 so the leading '/' yields no "". A piece ending in '/' comes from a
    // doubled or trailing slash and is skipped: "/opt//app" gives "/opt" and "/opt//app".
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string folder = path.substr(0, end);
        if (!folder.empty() && folder.back() != '/') {
            folders.push_back(folder);
        }
        if (end == std::string::npos) {
            return folders;
        }
    }
}

}  // namespace

bool IsMakeableProgramFolder(const std::wstring& folder) {
    return !folder.empty() && folder[0] == L'/' && folder.size() < kMaxPathChars &&
           folder.find(L'\0') == std::wstring::npos;
}

bool MakeProgramFolderTree(const std::wstring& folder) {
    const std::string path = ToNarrow(folder);
    std::vector<std::string> missing;
    // A relative path records nothing, though MakeDirectoryTree still runs on it.
    if (!path.empty() && path[0] == '/') {
        for (const std::string& along : FoldersAlong(path)) {
            // "." and ".." name folders that are there already, never new ones.
            const std::string name = along.substr(along.find_last_of('/') + 1);
            if (name != "." && name != ".." && !Exists(along)) {
                missing.push_back(along);
            }
        }
    }
    const bool made = MakeDirectoryTree(folder);
    std::lock_guard<std::mutex> lock(madeMutex);
    for (const std::string& along : missing) {
        const std::string resolved = ResolvedPath(along);
        // A folder whose resolving yields an empty string is left out of the set.
        if (!resolved.empty()) {
            madeFolders.insert(resolved);
        }
    }
    return made;
}

std::vector<std::string> FoldersMadeAlong(const std::string& folder) {
    const std::string resolved = ResolvedPath(folder);
    std::vector<std::string> made;
    if (resolved.empty()) {
        return made;
    }
    std::lock_guard<std::mutex> lock(madeMutex);
    const std::vector<std::string> along = FoldersAlong(resolved);
    // Reversed so the result runs innermost first.
    for (auto it = along.rbegin(); it != along.rend(); ++it) {
        if (madeFolders.count(*it) != 0) {
            made.push_back(*it);
        }
    }
    return made;
}

}  // namespace norvik
