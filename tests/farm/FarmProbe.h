#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <string>

namespace norvik::testing {

// How FetchFromMirror asks.
struct MirrorRequest {
    std::string range;         // "first-last" for a Range header; empty for none
    bool head = false;         // HEAD instead of GET
    bool follow = false;       // follow redirects
    long timeoutSeconds = 20;  // the whole transfer's time limit
};

// What a mirror answered.
struct MirrorReply {
    CURLcode code = CURLE_OK;
    long status = 0;
    std::string body;
    curl_off_t length = -1;  // the Content-Length libcurl saw, -1 when none
    std::string location;    // redirect target when not followed
};

// One libcurl transfer that trusts the farm's test CA.
MirrorReply FetchFromMirror(const std::string& url, const MirrorRequest& request = {});

// Whether a TCP socket listens on address:port (from /proc/net/tcp).
bool IsListening(const std::string& address, int port);

}  // namespace norvik::testing
