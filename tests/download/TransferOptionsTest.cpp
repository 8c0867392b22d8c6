/*
 * Checks the request that each transfer builder sends, against a capture server that records every
 * request and answers "ok". A block transfer sends a Range request. The manifest transfer is
 * refused over plain HTTP. A HEAD request gives the content length, and a plain text GET is also
 * checked. The test compares the request line, the User-Agent and the exact set of header names of
 * each request. A second test points the same calls at a closed loopback port to check what each
 * one returns on failure.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "download/DownloaderCurl.h"
#include "download/HttpTransfer.h"
#include "tests/download/LoopbackPeers.h"

namespace norvik {
namespace {

using testing::CapturedRequest;
using testing::CaptureServer;

// Write callback for libcurl: it appends the size * count bytes to the std::string behind target
// and returns that same count, since curl treats any other return as a write error and aborts the
// transfer.
std::size_t Collect(char* data, std::size_t size, std::size_t count, void* target) {
    static_cast<std::string*>(target)->append(data, size * count);
    return size * count;
}

// Progress callback that always returns 0; a nonzero return would make curl abort the transfer.
int KeepGoing(void*, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return 0;
}

// The names of the request's header lines, lower-case.
std::set<std::string> HeaderNames(const CapturedRequest& request) {
    std::set<std::string> names;
    // Starts at the first CRLF, so the request line is skipped; each name is the text from just
    // after a line break up to the next colon, e.g. "\r\nRange: bytes=..." gives "range".
    std::size_t line = request.head.find("\r\n");
    while (line != std::string::npos) {
        const std::size_t colon = request.head.find(':', line);
        std::string name = request.head.substr(line + 2, colon - line - 2);
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        names.insert(name);
        line = request.head.find("\r\n", line + 2);
    }
    return names;
}

std::string RequestLine(const CapturedRequest& request) {
    return request.head.substr(0, request.head.find("\r\n"));
}

TEST(TransferOptionsTest, EachKindSendsItsAgentAndNoHeaderOfItsOwn) {
    CaptureServer server;
    std::string body;

    BlockTransferOptions block;
    block.url = server.Url("/download/setup.exe");
    // start and end are inclusive byte offsets: 100 and 199 become the header "bytes=100-199"
    // checked below.
    block.start = 100;
    block.end = 199;
    block.manifestSize = 1000;
    block.write = &Collect;
    block.writeTarget = &body;
    block.progress = &KeepGoing;
    EXPECT_EQ(PerformAndRelease(CreateBlockTransfer(block)), 0);
    EXPECT_EQ(body, "ok");

    // The manifest goes over HTTPS alone, so the plain server never hears of it; the test lets
    // a second one through to see what it sends.
    EXPECT_EQ(
        PerformAndRelease(CreateManifestTransfer(server.Url("/setup.cfg"), &Collect, &body, "")),
        CURLE_UNSUPPORTED_PROTOCOL);
    CURL* manifest = CreateManifestTransfer(server.Url("/setup.cfg"), &Collect, &body, "");
    // Widens the allowed protocols on this handle only, so this copy reaches the plain HTTP
    // server.
    curl_easy_setopt(manifest, CURLOPT_PROTOCOLS_STR, "http");
    EXPECT_EQ(PerformAndRelease(manifest), 0);
    int curlCode = -1;
    // 2 is the length of the server's "ok" body, taken from the HEAD reply.
    EXPECT_EQ(RequestContentLength(server.Url("/download/setup.exe"), "", curlCode), 2);
    EXPECT_EQ(curlCode, 0);
    EXPECT_EQ(HttpGetText(server.Url("/flag.php")), "ok");

    const std::vector<CapturedRequest> requests = server.Requests();
    // Four, not five: the refused HTTPS-only manifest transfer never reached the server.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(RequestLine(requests[0]), "GET /download/setup.exe HTTP/1.1");
    EXPECT_EQ(requests[0].Header("User-Agent"), "Downloader");
    EXPECT_EQ(requests[0].Header("Range"), "bytes=100-199");
    EXPECT_EQ(HeaderNames(requests[0]),
              (std::set<std::string>{"host", "user-agent", "accept", "range"}));

    EXPECT_EQ(RequestLine(requests[1]), "GET /setup.cfg HTTP/1.1");
    EXPECT_EQ(requests[1].Header("User-Agent"), "Lavf/55.13.102");
    EXPECT_EQ(HeaderNames(requests[1]), (std::set<std::string>{"host", "user-agent", "accept"}));

    EXPECT_EQ(RequestLine(requests[2]), "HEAD /download/setup.exe HTTP/1.1");
    EXPECT_EQ(requests[2].Header("User-Agent"), "Lavf/55.13.102");
    EXPECT_EQ(HeaderNames(requests[2]), (std::set<std::string>{"host", "user-agent", "accept"}));

    EXPECT_EQ(RequestLine(requests[3]), "GET /flag.php HTTP/1.1");
    // The text GET sends no User-Agent header at all.
    EXPECT_EQ(HeaderNames(requests[3]), (std::set<std::string>{"host", "accept"}));
}

TEST(TransferOptionsTest, RefusedConnectionsGiveTheFailureValues) {
    const int port = testing::FreeLoopbackPort();
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/download/setup.exe";
    int curlCode = 0;
    // Nothing listens on the port, so the length is -1 and curlCode carries curl's connect error;
    // the text GET returns the word "error" in place of a body.
    EXPECT_EQ(RequestContentLength(url, "", curlCode), -1);
    EXPECT_EQ(curlCode, CURLE_COULDNT_CONNECT);
    EXPECT_EQ(HttpGetText(url), "error");
}

}  // namespace
}  // namespace norvik
