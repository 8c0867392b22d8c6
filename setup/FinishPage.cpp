#include "setup/FinishPage.h"

#include "norvik/DeploymentSettings.h"
#include "setup/ClientIds.h"
#include "system/InstallLog.h"
#include "system/OldVersion.h"
#include "system/WebAddressOpener.h"

namespace norvik {
namespace {

constexpr char kSourcePlaceholder[] = "1234567890";

std::string ReplaceAll(std::string text, const std::string& word, const std::string& replacement) {
    for (std::size_t at = text.find(word); at != std::string::npos;
         at = text.find(word, at + replacement.size())) {
        text.replace(at, word.size(), replacement);
    }
    return text;
}

}  // namespace

std::string FinishPageAddress(bool newInstall, const std::string& version) {
    std::string address = std::string(kWebsiteUrl) +
                          "/?install=downloader&source=" + kSourcePlaceholder +
                          "&status=install_complete";
    if (newInstall) {
        address += "&v=" + version;
    }
    return address;
}

bool ShowFinishWebPage(bool newInstall, bool hasOldVersion, const std::string& version,
                       const std::string& sourceTag) {
    const bool updating = oldVersionFound;
    LogLine("ShowFinishWebPage bHasOldVersion(%d), bNewFlag(%d), g_updateOldVersion(%d)",
            hasOldVersion, newInstall, updating);
    LogLine("New flag : %s, OldVersion : %s", newInstall ? "New New New" : "friend",
            updating ? "TRUE" : "FALSE");
    if (newInstall) {
        LogLine("ShowFinishWebPage : bNewFlag.\n");
    } else if (hasOldVersion || updating) {
        return newInstall;
    }
    const std::string address = ReplaceAll(AppendClientIds(FinishPageAddress(newInstall, version)),
                                           kSourcePlaceholder, sourceTag);
    OpenWebAddress(address);
    return newInstall;
}

}  // namespace norvik
