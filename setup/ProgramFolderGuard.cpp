/*
 * Decides whether a folder is the product's earlier install and empties it only then.
 * IsOwnProgramFolder runs the cheap checks first (name and real folder). It then resolves the path
 * and requires that it is neither root nor a home nor above one, is root-controlled, and holds a
 * regular uninstaller and a header copy that names the product. EmptyOwnProgramFolder skips
 * missing or already empty folders and logs the refusal for any other folder that fails.
 */
#include "setup/ProgramFolderGuard.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "package/SetupFileHeader.h"
#include "platform/TextCodec.h"
#include "platform/files/PathWalk.h"
#include "system/DirectoryTree.h"
#include "system/HomeFolders.h"
#include "system/InstallLog.h"
#include "system/ProductPrograms.h"

namespace norvik {
namespace {

std::string ResolvedPath(const std::string& path) {
    char resolved[PATH_MAX];
    // An empty result on failure, which IsOwnProgramFolder treats as not own.
    return realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

std::string LastComponent(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    // Trailing slashes are dropped first: "/opt/Prod/" gives "Prod", "/" gives an empty name, and
    // a path with no slash is returned whole.
    return path.substr(path.find_last_of('/') + 1);
}

bool IsRealFolder(const std::string& path) {
    struct stat info {};
    // lstat, not stat, so a symbolic link to a folder does not count as a folder here.
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool IsRegularFileHere(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsEmptyFolder(const std::string& path) {
    DIR* listing = opendir(path.c_str());
    if (listing == nullptr) {
        return false;
    }
    bool empty = true;
    while (const dirent* entry = readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            empty = false;
            break;
        }
    }
    closedir(listing);
    return empty;
}

// The header copy of an install of this product: a regular file of exactly one header whose
// signature is the packaging tool's and whose folder name is the product's.
bool HoldsProductHeaderCopy(const std::string& folder, const std::string& productFolderName) {
    const std::string path = folder + "/" + kUninstallerHeaderCopyName;
    // O_NOFOLLOW rejects a link as the final component, and O_NONBLOCK keeps the open of a FIFO
    // from blocking; fstat then checks the opened file itself.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    SetupFileHeader header{};
    // The file must be exactly one header's size, and the whole header must come back in one read.
    const bool read = fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                      info.st_size == kSetupFileHeaderSize &&
                      ::read(fd, &header, sizeof header) == kSetupFileHeaderSize;
    close(fd);
    return read && std::memcmp(header.signature, kHeaderSignature, sizeof header.signature) == 0 &&
           HeaderText(header.folderName) == productFolderName;
}

}  // namespace

bool IsOwnProgramFolder(const std::string& folder, const std::string& productFolderName) {
    if (productFolderName.empty() || !IsRealFolder(folder) ||
        LastComponent(folder).find(productFolderName) == std::string::npos) {
        return false;
    }
    const std::string resolved = ResolvedPath(folder);
    // Run as root, a folder that others can change is one the unpack refuses: emptying it would
    // only lose the old install.
    return !resolved.empty() && !IsRootOrHomeOrAboveAHome(resolved) &&
           IsRootControlledFolder(resolved, false) &&
           IsRegularFileHere(folder + "/" + kUninstallerName) &&
           HoldsProductHeaderCopy(folder, productFolderName);
}

bool EmptyOwnProgramFolder(const std::wstring& folder, const std::string& productFolderName) {
    const std::string path = ToNarrow(folder);
    struct stat info {};
    // A missing path or an empty folder returns false without a log line.
    if (lstat(path.c_str(), &info) != 0 || (S_ISDIR(info.st_mode) && IsEmptyFolder(path))) {
        return false;
    }
    if (!IsOwnProgramFolder(path, productFolderName)) {
        LogLine("Keep program folder, not the product's own.(%s)", path.c_str());
        return false;
    }
    return DeleteDirectoryTree(folder);
}

}  // namespace norvik
