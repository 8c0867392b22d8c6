/*
 * Builds the path where the downloaded setup file is saved. DownloadFileName makes the file name,
 * and DownloadTargetPath widens it and places it in the user's downloads folder.
 */
#include "setup/DownloadTarget.h"

#include "platform/TextCodec.h"
#include "system/UserPaths.h"

namespace norvik {

std::string DownloadFileName(const std::string& packageBaseName, const std::string& versionText) {
    constexpr std::size_t kVersionPart = 8;
    std::string name = packageBaseName;
    if (versionText.size() > kVersionPart) {
        name += "(" + versionText.substr(0, kVersionPart) + ")";
    }
    return name + ".exe";
}

std::wstring DownloadTargetPath(const std::string& packageBaseName,
                                const std::string& versionText) {
    const std::wstring fileName = ToWide(DownloadFileName(packageBaseName, versionText));
    return GetDownloadsPath(L"Norvik Zentaro Downloader", &fileName, true);
}

}  // namespace norvik
