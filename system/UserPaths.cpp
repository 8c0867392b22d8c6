#include "system/UserPaths.h"

#include "platform/TextCodec.h"
#include "platform/UserFolders.h"
#include "system/DirectoryTree.h"
#include "system/PathText.h"

namespace norvik {

std::wstring GetDownloadsPath(const std::wstring& subFolder, const std::wstring* fileName,
                              bool create) {
    std::wstring path = ToWide(DocumentsFolder());
    const std::size_t slash = path.find_last_of(L'/');
    path.resize(slash == std::wstring::npos || slash == 0 ? 1 : slash);
    PathAppend(path, L"Downloads");
    PathAppend(path, subFolder);
    if (create) {
        MakeDirectoryTree(path);
    }
    if (fileName != nullptr) {
        PathAppend(path, *fileName);
    }
    return path;
}

bool GetAppDataPath(std::wstring& out) {
    const std::string folder = ConfigHomeFolder();
    if (folder.empty()) {
        return false;
    }
    out = ToWide(folder);
    return true;
}

}  // namespace norvik
