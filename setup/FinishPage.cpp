/*
 * Builds and opens the web page shown after an install. FinishPageAddress makes the base address
 * with the source placeholder. ShowFinishWebPage decides whether to open the page at all, appends
 * the client ids, then replaces the placeholder with the caller's source tag.
 */
#include "setup/FinishPage.h"

#include "norvik/DeploymentSettings.h"
#include "platform/TextCodec.h"
#include "platform/TextReplace.h"
#include "setup/ClientIds.h"
#include "system/InstallLog.h"
#include "system/OldVersion.h"
#include "system/WebAddressOpener.h"

namespace norvik {
namespace {

constexpr char kSourcePlaceholder[] = "1234567890";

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
    // The update flag is read from the shared oldVersionFound value, not from the hasOldVersion
    // argument. For an install that is not new, either one being true skips the page.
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
    // The client ids are appended before the replacement, so ReplaceAll works on the complete
    // address and replaces every occurrence in it.
    const std::wstring address =
        ReplaceAll(ToWide(AppendClientIds(FinishPageAddress(newInstall, version))),
                   ToWide(kSourcePlaceholder), ToWide(sourceTag));
    OpenWebAddress(ToNarrow(address));
    return newInstall;
}

}  // namespace norvik
