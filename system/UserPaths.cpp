/*
 * Builds paths under the user's folders by appending parts with PathAppend and, on request, making
 * the folders on the way.
 */
#include "system/UserPaths.h"

#include "platform/TextCodec.h"
#include "platform/machine/UserFolders.h"
#include "system/DirectoryTree.h"
#include "system/PathText.h"

namespace norvik {

std::wstring PathUnderFolder(std::wstring folder, const std::wstring& subFolder,
                             const std::wstring& fileName, bool create) {
    PathAppend(folder, subFolder);
    if (create) {
        // Made before fileName is appended, so the file's own name never becomes a folder.
        MakeDirectoryTree(folder);
    }
    PathAppend(folder, fileName);
    return folder;
}

std::wstring GetDownloadsPath(const std::wstring& subFolder, const std::wstring* fileName,
                              bool create) {
    std::wstring path = ToWide(DocumentsFolder());
    const std::size_t slash = path.find_last_of(L'/');
    // Cuts the last part: "/home/u/Documents" gives "/home/u"; a slash at 0 or no slash at all
    // keeps only the first character.
    path.resize(slash == std::wstring::npos || slash == 0 ? 1 : slash);
    PathAppend(path, L"Downloads");
    return PathUnderFolder(path, subFolder, fileName != nullptr ? *fileName : std::wstring(),
                           create);
}

bool GetAppDataPath(std::wstring& out) {
    out = ToWide(ConfigHomeFolder());
    return true;
}

}  // namespace norvik
