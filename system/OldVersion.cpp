/*
 * Decides whether an install is new by looking for an earlier one: the caller's flag, an existing
 * install location read under the product's uninstall key name, or the product's folder under
 * application data. Finding an install location also sets oldVersionFound for the rest of the
 * process.
 */
#include "system/OldVersion.h"

#include <sys/stat.h>

#include "platform/TextCodec.h"
#include "system/InstallLog.h"
#include "system/PathText.h"
#include "system/UninstallKey.h"
#include "system/UserPaths.h"

namespace norvik {

std::atomic<bool> oldVersionFound{false};

namespace {

bool FolderExists(const std::string& path) {
    struct stat info {};
    // stat follows links, so a link to a folder counts as existing; an empty path is false without
    // a call.
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool ProductDataFolderExists() {
    std::wstring folder;
    return GetAppDataPath(folder) && PathAppend(folder, ToWide(kProductDataFolderName)) &&
           FolderExists(ToNarrow(folder));
}

}  // namespace

std::string FindOldInstallPath(const ProductFacts& productRecord) {
    std::string path;
    if (!ReadInstallLocation(UninstallKeyName(productRecord), path) || path.empty()) {
        LogLine("Don't find install path for old version.\n");
        return {};
    }
    LogLine("Find install path: (%s)\n", path.c_str());
    oldVersionFound = true;
    return path;
}

bool IsNewInstall(bool hasOldVersion, const ProductFacts& productRecord) {
    LogLine("Begin IsNewInstall : bHasOldVersion (%d)\n", hasOldVersion);
    // With hasOldVersion true the install location is not read, so oldVersionFound is left as it
    // was.
    if (hasOldVersion || FolderExists(FindOldInstallPath(productRecord))) {
        LogLine("IsNewInstall : bHasOldVersion(%d).\n", hasOldVersion);
        return false;
    }
    if (ProductDataFolderExists()) {
        LogLine("IsNewInstall : appdata folder\n");
        return false;
    }
    return true;
}

}  // namespace norvik
