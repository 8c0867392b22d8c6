#pragma once

#include <cstdint>
#include <string>

namespace norvik {

// Longest mirror URL a manifest may carry (a 1040-character field with its end).
inline constexpr std::size_t kMaxUrlChars = 1039;

// One mirror entry of the manifest, also the element of the downloader's mirror lists.
struct UrlCfg {
    std::string url;
    bool valid = false;           // read from the manifest; cleared when the mirror check fails
    std::int32_t pingTime = 0;    // ICMP round-trip time in ms
    bool networkNotFull = false;  // the mirror said it has capacity
    std::string domain;           // mirror host, for reports
};

}  // namespace norvik
