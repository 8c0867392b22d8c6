/*
 * Builds paths under the user's documents folder: the sub-folder is appended and, when asked,
 * created with its parents before the file name joins, so only folders are ever made.
 */
#include "app/DocumentsPath.h"

#include "platform/TextCodec.h"
#include "platform/UserFolders.h"
#include "system/DirectoryTree.h"
#include "system/PathText.h"

namespace norvik {

std::wstring GetDocumentsPath(const std::wstring& subFolder, const std::wstring& fileName,
                              bool create) {
    std::wstring path = ToWide(DocumentsFolder());
    PathAppend(path, subFolder);
    if (create) {
        MakeDirectoryTree(path);
    }
    // With an empty name the folder path itself is returned.
    if (!fileName.empty()) {
        PathAppend(path, fileName);
    }
    return path;
}

std::wstring InstallLogPath() {
    return GetDocumentsPath(L"Norvik Zentaro Downloader/Log/", L"install.log", true);
}

}  // namespace norvik
