// norvik-package: makes a setup file from a folder of product files and an uninstaller.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "app/ProductInfo.h"
#include "norvik/DeploymentSettings.h"
#include "tools/packager/SetupFileBuilder.h"

namespace {

constexpr char kUsage[] =
    "usage: norvik-package --product FOLDER --uninstaller FILE --output SETUP_FILE\n"
    "         [--x64] [--folder-name TEXT] [--display-name TEXT] [--version TEXT]\n"
    "         [--product-name TEXT] [--release-date YYYY-MM-DD] [--web-url URL]\n"
    "         [--publisher TEXT] [--7z-switch SWITCH]...\n"
    "         [--manifest MANIFEST_FILE --mirror URL [--mirror URL]...]\n"
    "Texts default to the product profile of the word size (--x64 for the 64-bit product),\n"
    "the release date to today and the web address to the maker's web site. With --manifest,\n"
    "the download manifest of the setup file is written too, naming the mirrors in order.\n";

std::string Today() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
    return text;
}

// Fills the texts the command line left out from the product profile.
void FillDefaults(norvik::PackageDescription& description, bool (&given)[7]) {
    norvik::ProductInfoHolder profile;
    norvik::CreateProductInfo(profile, description.isX64 ? 1 : 0);
    std::string* texts[] = {&description.folderName,  &description.displayName,
                            &description.version,     &description.productName,
                            &description.releaseDate, &description.webUrl,
                            &description.publisher};
    const std::string defaults[] = {profile->GetFolderName(),
                                    profile->GetDisplayName(),
                                    profile->GetVersion(),
                                    profile->GetProductName(),
                                    Today(),
                                    norvik::kWebsiteUrl,
                                    profile->GetPublisher()};
    for (int i = 0; i < 7; ++i) {
        if (!given[i]) {
            *texts[i] = defaults[i];
        }
    }
}

bool ParseCommandLine(int argc, char** argv, norvik::PackageDescription& description) {
    const char* const textOptions[] = {"--folder-name",  "--display-name", "--version",
                                       "--product-name", "--release-date", "--web-url",
                                       "--publisher"};
    std::string* texts[] = {&description.folderName,  &description.displayName,
                            &description.version,     &description.productName,
                            &description.releaseDate, &description.webUrl,
                            &description.publisher};
    bool given[7] = {};
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--x64") {
            description.isX64 = true;
            continue;
        }
        if (i + 1 >= argc) {
            return false;
        }
        const std::string value = argv[++i];
        if (option == "--product") {
            description.productFolder = value;
        } else if (option == "--uninstaller") {
            description.uninstallerFile = value;
        } else if (option == "--output") {
            description.outputFile = value;
        } else if (option == "--7z-switch") {
            description.archiveSwitches.push_back(value);
        } else if (option == "--manifest") {
            description.manifestFile = value;
        } else if (option == "--mirror") {
            description.mirrorUrls.push_back(value);
        } else {
            int found = 0;
            while (found < 7 && option != textOptions[found]) {
                ++found;
            }
            if (found == 7) {
                return false;
            }
            *texts[found] = value;
            given[found] = true;
        }
    }
    FillDefaults(description, given);
    return !description.productFolder.empty() && !description.uninstallerFile.empty() &&
           !description.outputFile.empty() &&
           description.manifestFile.empty() == description.mirrorUrls.empty();
}

}  // namespace

int main(int argc, char** argv) {
    norvik::PackageDescription description;
    if (!ParseCommandLine(argc, argv, description)) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    std::string errorText;
    if (!norvik::BuildSetupFile(description, errorText)) {
        std::fprintf(stderr, "norvik-package: %s\n", errorText.c_str());
        return 1;
    }
    std::printf("norvik-package: wrote %s\n", description.outputFile.c_str());
    if (!description.manifestFile.empty()) {
        std::printf("norvik-package: wrote %s\n", description.manifestFile.c_str());
    }
    return 0;
}
