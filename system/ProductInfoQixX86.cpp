/*
 * Fills the 32-bit profile: download addresses built from the configured download host over plain
 * HTTP, the x86 package and display names, and this build's own title picture ids.
 */
#include "system/ProductInfoQixX86.h"

#include "norvik/DeploymentSettings.h"

namespace norvik {

ProductInfoQixX86::ProductInfoQixX86() {
    const std::string downloadSite = std::string("http://") + kDownloadHost;
    // The guid, product name, folder name, version and publisher match the 64-bit build, so both
    // builds use one program folder and uninstall key name.
    guid_ = "{7A3C19E2-5B08-4E6D-9C41-2F8D0B6E7A15}";
    packageBaseName_ = "NorvikZentaroDownloader_x86";
    configUrl_ = downloadSite + "/setup/downloader_norvik/norvik_zentaro_downloader.cfg";
    versionUrl_ = downloadSite + "/setup/downloader_norvik/version_norvik_zentaro_downloader";
    is64Bit_ = false;
    productName_ = "Norvik Zentaro Downloader";
    folderName_ = "Norvik Zentaro Downloader";
    displayName_ = "Norvik Zentaro Downloader";
    version_ = "1.0.0.0";
    publisher_ = "Halvane Inc.";
    titleImageId_ = 138;
    titleImageDarkId_ = 139;
}

}  // namespace norvik
