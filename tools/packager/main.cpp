// norvik-package: makes a setup file from a folder of product files and an uninstaller.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
#include <string>

#include "norvik/DeploymentSettings.h"
#include "system/ProductInfo.h"
#include "tools/packager/SetupFileBuilder.h"

namespace {

// Printed to stderr whenever ParseCommandLine fails.
constexpr char kUsage[] =
    "usage: norvik-package --product FOLDER --uninstaller FILE --output SETUP_FILE\n"
    "         [--x64] [--folder-name TEXT] [--display-name TEXT] [--version TEXT]\n"
    "         [--product-name TEXT] [--release-date YYYY-MM-DD] [--web-url URL]\n"
    "         [--publisher TEXT] [--7z-switch SWITCH]...\n"
    "         [--manifest MANIFEST_FILE --mirror URL [--mirror URL]...]\n"
    "Texts default to the product profile of the word size (--x64 for the 64-bit product),\n"
    "the release date to today and the web address to the maker's web site. With --manifest,\n"
    "the download manifest of the setup file is written too, naming the mirrors in order.\n";

// The date is taken in UTC, so near midnight it can differ from the local date.
std::string Today() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    char text[16];
    std::strftime(text, sizeof text, "%Y-%m-%d", &parts);
    return text;
}

// The text options, in the order of their defaults below.
struct TextOption {
    const char* name;
    // A pointer to member lets each table entry write into its own string field of any
    // description.
    std::string norvik::PackageDescription::*field;
};
// Position i here must match position i of the defaults array in FillDefaults and of the given
// flags.
constexpr TextOption kTextOptions[] = {
    {"--folder-name", &norvik::PackageDescription::folderName},
    {"--display-name", &norvik::PackageDescription::displayName},
    {"--version", &norvik::PackageDescription::version},
    {"--product-name", &norvik::PackageDescription::productName},
    {"--release-date", &norvik::PackageDescription::releaseDate},
    {"--web-url", &norvik::PackageDescription::webUrl},
    {"--publisher", &norvik::PackageDescription::publisher},
};
// Sizes the given flags and the defaults array, so both track the table.
constexpr std::size_t kTextCount = std::size(kTextOptions);

// Fills the texts the command line left out from the product profile.
void FillDefaults(norvik::PackageDescription& description, const bool (&given)[kTextCount]) {
    // The profile follows isX64. Because this runs after all parsing, "--x64" affects the defaults
    // wherever it appears on the command line.
    norvik::ProductInfoHolder profile;
    norvik::CreateProductInfo(profile, description.isX64 ? 1 : 0);
    const std::string defaults[kTextCount] = {profile->GetFolderName(),
                                              profile->GetDisplayName(),
                                              profile->GetVersion(),
                                              profile->GetProductName(),
                                              Today(),
                                              norvik::kWebsiteUrl,
                                              profile->GetPublisher()};
    // Only fields not named on the command line are replaced. A field given as an empty text stays
    // empty.
    for (std::size_t i = 0; i < kTextCount; ++i) {
        if (!given[i]) {
            description.*kTextOptions[i].field = defaults[i];
        }
    }
}

const TextOption* FindTextOption(const std::string& option) {
    for (const TextOption& text : kTextOptions) {
        if (option == text.name) {
            return &text;
        }
    }
    return nullptr;
}

// Every option except "--x64" takes the next argument as its value. A missing value or an unknown
// option returns false. A text option given twice keeps its last value, while "--7z-switch" and
// "--mirror" collect every value in order.
bool ParseCommandLine(int argc, char** argv, norvik::PackageDescription& description) {
    bool given[kTextCount] = {};
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--x64") {
            description.isX64 = true;
            continue;
        }
        // A value-taking option in last place has no value to read.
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
            const TextOption* text = FindTextOption(option);
            if (text == nullptr) {
                return false;
            }
            description.*text->field = value;
            // The pointer's distance from the start of the table is the option's index into given.
            given[text - kTextOptions] = true;
        }
    }
    FillDefaults(description, given);
    // The product folder, uninstaller and output must be named, and "--manifest" and "--mirror"
    // must appear together or not at all.
    return !description.productFolder.empty() && !description.uninstallerFile.empty() &&
           !description.outputFile.empty() &&
           description.manifestFile.empty() == description.mirrorUrls.empty();
}

}  // namespace

int main(int argc, char** argv) {
    norvik::PackageDescription description;
    if (!ParseCommandLine(argc, argv, description)) {
        std::fputs(kUsage, stderr);
        // Exit code 2 marks a usage error; a failed build returns 1.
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
