#pragma once

#include <cstdint>
#include <string>

namespace norvik {

// One mirror as the final report lists it, copied from the downloader's UrlCfg.
struct UrlInfoEntry {
    std::string url;
    bool valid = false;
    std::int32_t pingTime = 0;  // ms
    std::string domain;
};

// What the setup window knows when it closes, in the order the controller passes it.
struct CloseRecord {
    bool downloadEnded = false;  // not reported
    bool autoStarted = false;    // "auto_install"
    bool launched = false;       // "run_app"
    bool folderKept = false;     // "change_install_path"
    bool join = false;           // "add_plan"
    bool desktop = false;        // "create_desktop"
};

}  // namespace norvik
