/*
 * Checks the URL helpers the mirror check relies on: taking a mirror's host from its download URL,
 * accepting only plain host names and dotted quads, and telling CDN URLs apart by their markers.
 */
#include "download/MirrorUrl.h"

#include <gtest/gtest.h>

namespace norvik {
namespace {

TEST(MirrorUrlTest, HostIsTheTextBetweenSchemeAndDownloadPath) {
    // The host ends at the first "/download" and may keep a path before it; no "/download", a
    // scheme other than http or https, or an empty host gives an empty string. A colon with digits
    // is dropped as a port, but an empty or non-numeric port stays in the host.
    const std::pair<const char*, const char*> cases[] = {
        {"https://dl1.zentaro.example/download/NorvikZentaroDownloader_x86.exe",
         "dl1.zentaro.example"},
        {"http://127.0.0.2/download/setup.exe", "127.0.0.2"},
        {"http://127.0.0.2/files/download/setup.exe", "127.0.0.2/files"},
        {"https://127.0.0.3/download/a/download/b", "127.0.0.3"},
        {"http://127.0.0.2/setup.exe", ""},
        {"ftp://127.0.0.2/download/setup.exe", ""},
        {"/download/http://127.0.0.2", ""},
        {"http:///download/setup.exe", ""},
        {"", ""},
        // A port is the transfers' business, not the host's.
        {"http://dl1.zentaro.example:8080/download/setup.exe", "dl1.zentaro.example"},
        {"https://127.0.0.2:443/download/setup.exe", "127.0.0.2"},
        {"http://127.0.0.2:/download/setup.exe", "127.0.0.2:"},
        {"http://127.0.0.2:8o/download/setup.exe", "127.0.0.2:8o"},
    };
    for (const auto& [url, host] : cases) {
        EXPECT_EQ(GetUrlHost(url), host) << url;
    }
}

TEST(MirrorUrlTest, OnlyPlainHostNamesAndDottedQuadsPass) {
    // Punycode labels and hyphens inside a label are allowed.
    for (const char* host : {"127.0.0.2", "255.255.255.255", "localhost", "dl1.zentaro.example",
                             "a-b.c9.example", "xn--bcher-kva.example"}) {
        EXPECT_TRUE(IsPlainHost(host)) << host;
    }
    // Rejected: whitespace, user info, ports, paths, IPv4 shorthand and hex forms, octets above
    // 255, leading or trailing hyphens or dots, empty labels, non-ASCII bytes and control
    // characters.
    for (const char* host : {"",
                             " ",
                             "127.0.0.2 ",
                             "dl 1.example",
                             "user@127.0.0.2",
                             "127.0.0.2:80",
                             "127.0.0.2/files",
                             "256.1.1.1",
                             "127.1",
                             "1.2.3",
                             "0x7f.1",
                             "0x7f000001",
                             "-lead.example",
                             "trail-.example",
                             "a..b",
                             ".example",
                             "example.",
                             "host;rm",
                             "h\xC3\xBCst.example",
                             "127.0.0.1\n"}) {
        EXPECT_FALSE(IsPlainHost(host)) << '"' << host << '"';
    }
    // The length-15 constructor keeps the embedded NUL, which must not end the check early.
    EXPECT_FALSE(IsPlainHost(std::string("127.0.0.1\0.evil", 15)));
    // A label may hold at most 63 characters: 64 fails, 63 passes.
    EXPECT_FALSE(IsPlainHost(std::string(64, 'a') + ".example"));
    EXPECT_TRUE(IsPlainHost(std::string(63, 'a') + ".example"));
}

TEST(MirrorUrlTest, AUrlContainingAnyMarkerIsACdnUrl) {
    const std::vector<std::string> markers = CdnMarkers();
    // The build defines exactly three markers.
    ASSERT_EQ(markers.size(), 3u);
    for (const std::string& marker : markers) {
        EXPECT_TRUE(IsCdnUrl("https://" + marker + "/download/setup.exe")) << marker;
    }
    // A loopback URL without any marker is not a CDN URL.
    EXPECT_FALSE(IsCdnUrl("http://127.0.0.254/download/setup.exe"));
}

}  // namespace
}  // namespace norvik
