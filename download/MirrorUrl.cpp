/*
 * Takes mirror URLs apart and vets host text before it reaches a socket or the resolver.
 * GetUrlHost cuts the authority out between fixed scheme and path markers and drops a numeric
 * port. IsPlainHost accepts a strict dotted-quad or a name whose labels pass the length and
 * character rules. The CDN markers come from one ';'-separated deployment setting, split anew on
 * each call.
 */
#include "download/MirrorUrl.h"

#include <arpa/inet.h>

#include <cctype>

#include "norvik/DeploymentSettings.h"

namespace norvik {
namespace {

constexpr std::size_t kMaxHostChars = 253;
constexpr std::size_t kMaxLabelChars = 63;

bool IsHostLabel(const std::string& label) {
    if (label.empty() || label.size() > kMaxLabelChars || label.front() == '-' ||
        label.back() == '-') {
        return false;
    }
    for (unsigned char c : label) {
        if (!std::isalnum(c) && c != '-') {
            return false;
        }
    }
    return true;
}

bool IsAllDigits(const std::string& text) {
    for (unsigned char c : text) {
        if (!std::isdigit(c)) {
            return false;
        }
    }
    return true;
}

bool IsHostName(const std::string& text) {
    if (text.empty() || text.size() > kMaxHostChars) {
        return false;
    }
    // Labels are checked one by one; a leading, trailing or doubled dot yields an empty label,
    // which fails.
    std::string lastLabel;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t dot = text.find('.', begin);
        lastLabel = text.substr(begin, dot == std::string::npos ? std::string::npos : dot - begin);
        if (!IsHostLabel(lastLabel)) {
            return false;
        }
        if (dot == std::string::npos) {
            break;
        }
        begin = dot + 1;
    }
    // A numeric last label or a text the C library reads as an address (0x7f, 127.1) would be
    // taken as an address by the resolver, not as a name.
    in_addr address{};
    return !IsAllDigits(lastLabel) && inet_aton(text.c_str(), &address) == 0;
}

// "host:8080" -> "host": the mirror's transfers use the port, its host is pinged and asked
// for capacity without it.
std::string WithoutPort(const std::string& authority) {
    // The last colon is taken, and its suffix must be a non-empty run of digits, so "host:" or
    // "host:abc" comes back whole.
    const std::size_t colon = authority.rfind(':');
    if (colon == std::string::npos || colon + 1 == authority.size() ||
        !IsAllDigits(authority.substr(colon + 1))) {
        return authority;
    }
    return authority.substr(0, colon);
}

}  // namespace

std::string GetUrlHost(const std::string& url) {
    std::string scheme = "https://";
    std::size_t schemeAt = url.find(scheme);
    if (schemeAt == std::string::npos) {
        scheme = "http://";
        schemeAt = url.find(scheme);
    }
    const std::size_t pathAt = url.find("/download/");
    if (schemeAt == std::string::npos || pathAt == std::string::npos || pathAt < schemeAt) {
        return std::string();
    }
    const std::size_t hostAt = schemeAt + scheme.size();
    if (pathAt < hostAt) {
        return std::string();
    }
    return WithoutPort(url.substr(hostAt, pathAt - hostAt));
}

std::vector<std::string> CdnMarkers() {
    std::vector<std::string> markers;
    const std::string all = kCdnMarkers;
    std::size_t begin = 0;
    for (;;) {
        // An empty marker, from ";;" or a trailing ';', is kept in the list.
        const std::size_t separator = all.find(';', begin);
        markers.push_back(all.substr(
            begin, separator == std::string::npos ? std::string::npos : separator - begin));
        if (separator == std::string::npos) {
            return markers;
        }
        begin = separator + 1;
    }
}

bool IsCdnUrl(const std::string& url) {
    for (const std::string& marker : CdnMarkers()) {
        // Empty markers are skipped because an empty string is found in every URL.
        if (!marker.empty() && url.find(marker) != std::string::npos) {
            return true;
        }
    }
    return false;
}

bool IsIpv4Address(const std::string& text) {
    in_addr address{};
    // An embedded NUL would hide the text after it from inet_pton, which reads c_str(), so such
    // text is refused.
    return text.find('\0') == std::string::npos && inet_pton(AF_INET, text.c_str(), &address) == 1;
}

bool IsPlainHost(const std::string& text) {
    return IsIpv4Address(text) || IsHostName(text);
}

}  // namespace norvik
