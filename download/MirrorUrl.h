#pragma once

#include <string>
#include <vector>

namespace norvik {

// The text between "https://" (else "http://") and the following "/download/", without a
// ":port" at its end; empty when either is missing or the scheme does not come first.
std::string GetUrlHost(const std::string& url);

// The deployment's CDN host markers, in order.
std::vector<std::string> CdnMarkers();
// Whether the URL contains any CDN marker.
bool IsCdnUrl(const std::string& url);

// Whether text is a dotted-quad IPv4 address.
bool IsIpv4Address(const std::string& text);
// Whether text may be handed to a socket or the resolver: a dotted-quad IPv4 address or a host
// name of letters, digits, '-' and '.' (no spaces, "@", ports, paths or numeric shorthand).
bool IsPlainHost(const std::string& text);

}  // namespace norvik
