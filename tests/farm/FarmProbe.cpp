/*
 * Probes used by the farm tests. FetchFromMirror runs one blocking libcurl transfer shaped by a
 * MirrorRequest and collects the result code, HTTP status, body, Content-Length and unfollowed
 * redirect target into a MirrorReply. IsListening scans the kernel's IPv4 TCP table for a socket
 * listening on an address and port. Neither function keeps any state between calls.
 */
#include "tests/farm/FarmProbe.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <fstream>
#include <sstream>

#include "tests/support/MirrorFarm.h"

namespace norvik::testing {
namespace {

// Appends each chunk to the string behind text. Returning the full count keeps the transfer going.
std::size_t AppendToText(char* data, std::size_t size, std::size_t count, void* text) {
    static_cast<std::string*>(text)->append(data, size * count);
    return size * count;
}

}  // namespace

MirrorReply FetchFromMirror(const std::string& url, const MirrorRequest& request) {
    MirrorReply reply;
    CURL* handle = curl_easy_init();
    const std::string caPath = MirrorFarm::CaPath();
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_CAINFO, caPath.c_str());
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, AppendToText);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &reply.body);
    // With NOBODY set, libcurl sends HEAD and the body stays empty.
    curl_easy_setopt(handle, CURLOPT_NOBODY, request.head ? 1L : 0L);
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, request.follow ? 1L : 0L);
    // An empty range sends no Range header, so the whole file is asked for.
    if (!request.range.empty()) {
        curl_easy_setopt(handle, CURLOPT_RANGE, request.range.c_str());
    }
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, request.timeoutSeconds);
    // The result code is stored even on failure, and the status, length and body gathered so far
    // are still read. A timed-out or cut transfer therefore returns its partial body.
    reply.code = curl_easy_perform(handle);
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &reply.status);
    curl_easy_getinfo(handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &reply.length);
    char* location = nullptr;
    // libcurl reports a redirect URL only when a redirect was not followed. Otherwise location
    // stays empty.
    if (curl_easy_getinfo(handle, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location) {
        reply.location = location;
    }
    curl_easy_cleanup(handle);
    return reply;
}

bool IsListening(const std::string& address, int port) {
    // This table lists IPv4 sockets only, and its first line is a header that is skipped.
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        // Fields are the slot, the local "ADDR:PORT" in hex, the remote address and the state in
        // hex.
        fields >> slot >> local >> remote >> state;
        const std::size_t colon = local.find(':');
        in_addr raw{};
        // The hex address is the raw s_addr value as the kernel stores it, so putting it back into
        // s_addr unchanged lets inet_ntop print the dotted address.
        raw.s_addr = static_cast<in_addr_t>(std::stoul(local.substr(0, colon), nullptr, 16));
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &raw, text, sizeof text);
        // State "0A" is the listening state, and the port is plain hex, for example "01BB" for
        // 443.
        if (state == "0A" && text == address &&
            std::stoi(local.substr(colon + 1), nullptr, 16) == port) {
            return true;
        }
    }
    return false;
}

}  // namespace norvik::testing
