/*
 * Fills the 64-bit profile: download addresses built from the configured download host over plain
 * HTTP, the x64 package and display names, and this build's own title picture ids.
 */
#include "system/ProductInfoQixX64.h"

#include "norvik/DeploymentSettings.h"

namespace norvik {

ProductInfoQixX64::ProductInfoQixX64() {
    const std::string downloadSite = std::string("http://") + kDownloadHost;
    // The guid, product name, folder name, version and publisher match the 32-bit build, so both
    // builds use one program folder and uninstall key name.
    guid_ = "{7A3C19E2-5B08-4E6D-9C41-2F8D0B6E7A15}";
    packageBaseName_ = "NorvikZentaroDownloader_x64";
    configUrl_ = downloadSite + "/setup/downloader_norvik/norvik_zentaro_downloader_x64.cfg";
    versionUrl_ = downloadSite + "/setup/downloader_norvik/version_norvik_zentaro_downloader_X64";
    is64Bit_ = true;
    productName_ = "Norvik Zentaro Downloader";
    folderName_ = "Norvik Zentaro Downloader";
    displayName_ = "Norvik Zentaro Downloader (x64)";
    version_ = "1.0.0.0";
    publisher_ = "Halvane Inc.";
    titleImageId_ = 187;
    titleImageDarkId_ = 188;
}

}  // namespace norvik
