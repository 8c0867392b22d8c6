#pragma once

#include <string>
#include <vector>

namespace norvik {

// What goes into one setup file.
struct PackageDescription {
    std::string productFolder;    // every file and folder in it goes into the archive
    std::string uninstallerFile;  // stored verbatim as the uninstaller region
    std::string outputFile;
    std::string folderName;
    std::string displayName;
    std::string version;
    std::string productName;
    std::string releaseDate;  // YYYY-MM-DD
    std::string webUrl;
    std::string publisher;
    bool isX64 = false;
    std::vector<std::string> archiveSwitches;  // extra 7-Zip switches: methods, password
    std::string manifestFile;                  // empty: no download manifest
    std::vector<std::string> mirrorUrls;       // the manifest's mirrors, in order
};

// The bytes before the header; byte 32 holds the header's offset.
inline constexpr int kStubSize = 512;

// Makes the setup file: stub, header, the 7z archive of the product folder made by the 7-Zip
// console, then the uninstaller; the file appears whole or not at all. Then writes the download
// manifest of the setup file when one is named. False with errorText set on failure.
bool BuildSetupFile(const PackageDescription& description, std::string& errorText);

}  // namespace norvik
