/*
 * Creates folder chains for paths and empties folder trees through descriptors, stepping into
 * sub-folders with openat and never through links; failures on single entries are passed over.
 */
#include "system/DirectoryTree.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/TextCodec.h"
#include "platform/files/FileAccess.h"

namespace norvik {
namespace {

// Only regular files count, so links and other non-regular entries are unlinked whatever their
// mode bits.
bool IsReadOnly(const struct stat& info) {
    return S_ISREG(info.st_mode) && (info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

// Empties the folder open as folderFd, which this call closes.
void DeleteContents(int folderFd) {
    // On success the listing owns folderFd and closedir closes it; on failure it is closed here,
    // so the promise that this call closes it holds either way.
    DIR* listing = fdopendir(folderFd);
    if (listing == nullptr) {
        close(folderFd);
        return;
    }
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        struct stat info {};
        // AT_SYMLINK_NOFOLLOW describes a link itself, so a link to a folder takes the unlink
        // branch and only the link goes.
        if (fstatat(folderFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            continue;
        }
        if (S_ISDIR(info.st_mode)) {
            const int childFd =
                openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (childFd >= 0) {
                DeleteContents(childFd);
            }
            // Removing the folder fails while anything is left in it, such as a read-only file, so
            // that folder stays.
            unlinkat(folderFd, name.c_str(), AT_REMOVEDIR);
        } else if (!IsReadOnly(info)) {
            unlinkat(folderFd, name.c_str(), 0);
        }
    }
    closedir(listing);
}

}  // namespace

bool MakeDirectoryTree(const std::wstring& path) {
    // Exactly 260 characters still passes; MakeFolderTree's own result is not looked at, hence
    // true.
    if (path.size() > kMaxPathChars) {
        return false;
    }
    MakeFolderTree(ToNarrow(path));
    return true;
}

bool MakeParentFolders(const std::wstring& filePath) {
    const std::size_t slash = filePath.find_last_of(L'/');
    // No slash means no folder to make (true); "a/b/c.txt" makes "a/b".
    return slash == std::wstring::npos || MakeDirectoryTree(filePath.substr(0, slash));
}

bool DeleteDirectoryTree(const std::wstring& path) {
    const std::string nativePath = ToNarrow(path);
    int error = 0;
    PlacedFolder folder = OpenFolder(nativePath, error);
    if (!folder.fd.IsOpen()) {
        return false;
    }
    // Release hands the descriptor to DeleteContents, which closes it; RemoveEmptyFolder's result
    // is ignored, so true is returned even when read-only files kept the top folder.
    DeleteContents(folder.fd.Release());
    RemoveEmptyFolder(nativePath);
    return true;
}

}  // namespace norvik
