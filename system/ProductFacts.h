#pragma once

#include <string>

namespace norvik {

// The facts of the product record (a setup file's header, or the product profile before the
// download) that the uninstall entry and the old-version lookup are made from.
struct ProductFacts {
    std::string folderName;  // program folder name, and the uninstall key's name
    std::string displayName;
    std::string version;
    std::string releaseDate;  // YYYY-MM-DD
    std::string webUrl;
    std::string publisher;
    bool isX64 = false;
};

}  // namespace norvik
