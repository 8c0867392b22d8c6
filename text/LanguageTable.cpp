/*
 * Builds the web-site address as a wide string on each call.
 */
#include "text/LanguageTable.h"

#include "norvik/DeploymentSettings.h"
#include "platform/TextCodec.h"

namespace norvik {

std::wstring WebsiteAddress() {
    return ToWide(kWebsiteUrl);
}

}  // namespace norvik
