/*
 * Builds paths under the user's Documents folder, including the install log's fixed place beneath
 * it.
 */
#include "system/DocumentsPath.h"

#include "platform/TextCodec.h"
#include "platform/machine/UserFolders.h"
#include "system/UserPaths.h"

namespace norvik {

std::wstring GetDocumentsPath(const std::wstring& subFolder, const std::wstring& fileName,
                              bool create) {
    return PathUnderFolder(ToWide(DocumentsFolder()), subFolder, fileName, create);
}

std::wstring InstallLogPath() {
    // Gives <Documents>/Norvik Zentaro Downloader/Log/install.log, with create set so the folders
    // exist.
    return GetDocumentsPath(L"Norvik Zentaro Downloader/Log/", L"install.log", true);
}

}  // namespace norvik
