/*
 * Tests how mirrors are screened before a download. A FakePinger answers only the addresses in its
 * map and records every host it was asked to ping. The first test drives MirrorProbes::CheckPing
 * on single URLs. The second runs CheckMirrors over a whole manifest and checks the kept list, the
 * checked list and the log. The last uses a real DownloaderCurl to show that a manifest with no
 * mirrors ends the download with a URL-check failure.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "download/MirrorCheck.h"
#include "download/MirrorProbes.h"
#include "download/MirrorUrl.h"
#include "tests/download/DownloadTestSupport.h"

namespace norvik {
namespace {

using testing::FakePinger;
using testing::LogCapture;
using testing::LoopbackCdnUrl;

TEST(CheckPingTest, PingsDottedQuadsThenTheResolvedNameAndNeverOddHosts) {
    auto pinger = std::make_shared<FakePinger>(
        std::map<std::string, std::int32_t>{{"127.0.0.5", 42}, {"127.0.0.1", 7}});
    MirrorProbes probes(pinger, "", nullptr);
    std::int32_t time = 0;
    EXPECT_TRUE(probes.CheckPing("http://127.0.0.5/download/setup.exe", time));
    EXPECT_EQ(time, 42);
    EXPECT_TRUE(probes.CheckPing("https://localhost/download/setup.exe", time));
    EXPECT_EQ(time, 7);
    time = 0;
    EXPECT_FALSE(probes.CheckPing("http://127.0.0.6/download/setup.exe", time));
    EXPECT_EQ(time, 0);
    // Each of these URLs has a space, user info, an empty host, a bad port, a path outside
    // /download/, or a non-dotted address. None of them reaches the pinger.
    for (const char* url : {"http://127.0.0.5 /download/setup.exe", "http://a@127.0.0.5/download/x",
                            "http:///download/x", "http://127.0.0.5:8o/download/x",
                            "http://127.0.0.5/setup.exe", "http://0x7f.1/download/x"}) {
        EXPECT_FALSE(probes.CheckPing(url, time)) << url;
    }
    // A port is not part of the host that is pinged.
    EXPECT_TRUE(probes.CheckPing("http://127.0.0.5:8080/download/setup.exe", time));
    // The address text is tried as such, then as a name that resolves to itself.
    EXPECT_EQ(pinger->Pinged(), (std::vector<std::string>{"127.0.0.5", "127.0.0.1", "127.0.0.6",
                                                          "127.0.0.6", "127.0.0.5"}));
}

TEST(CheckDownloadTest, SilentOrOddMirrorsAreLeftOutButKeptInTheCheckedList) {
    LogCapture log;
    auto pinger = std::make_shared<FakePinger>(std::map<std::string, std::int32_t>{});
    MirrorProbes probes(pinger, "", nullptr);
    DownloadCfg manifest;
    manifest.size = 5;
    const std::string urls[] = {
        "http://user@127.0.0.2/download/setup.exe", "http://127.0.0.3 /download/setup.exe",
        "http://127.0.0.4/download/setup.exe", LoopbackCdnUrl("127.0.0.1:1"),
        "http://127.0.0.5/download/setup.exe"};
    for (int i = 0; i < 5; ++i) {
        manifest.mirrors[i].url = urls[i];
        manifest.mirrors[i].valid = i != 4;
    }

    const MirrorCheckResult result = CheckMirrors(manifest, probes);
    EXPECT_TRUE(result.mirrorList.empty());
    EXPECT_FALSE(result.cdnFallback.valid);
    EXPECT_EQ(pinger->Pinged(), (std::vector<std::string>{"127.0.0.4", "127.0.0.4"}));

    const std::vector<UrlCfg>& checked = result.checked;
    // Four entries: the three mirrors in order, then the CDN attempt. The domain is kept as it was
    // cut from the URL, even when it is malformed.
    ASSERT_EQ(checked.size(), 4u);
    const char* domains[] = {"user@127.0.0.2", "127.0.0.3 ", "127.0.0.4"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(checked[i].url, urls[i]);
        EXPECT_TRUE(checked[i].valid) << i;  // still the manifest's flag
        EXPECT_EQ(checked[i].domain, domains[i]);
        EXPECT_FALSE(checked[i].networkNotFull);
        EXPECT_FALSE(manifest.mirrors[i].valid) << i;
    }
    EXPECT_FALSE(checked[3].valid);  // the CDN URL reported no length
    EXPECT_EQ(checked[3].domain, CdnMarkers().front());

    // Three ping lines for the three manifest mirrors, then the CDN length failure, then the
    // empty-list warning and the failed CDN fallback, in that order.
    const std::vector<std::string> expected = {
        "Download_CheckPing: ID(0), Invalid(false), time(0).\n",
        "Download_CheckPing: ID(1), Invalid(false), time(0).\n",
        "Download_CheckPing: ID(2), Invalid(false), time(0).\n",
        "Download_GetDownloadFileLenth : result(-1), url_err(7).\n",
        "Download_CheckDownload: Warring, m_vecUrlCfg.size() <= 0.\n",
        "Download_CheckDownload: Using Ama now.\n",
        "Download_CheckDownload: ERROR : con't find Ama now.\n",
    };
    EXPECT_EQ(log.Messages(), expected);
}

// A manifest that parses but has no mirrors returns E_FAIL rather than E_ABORT. It sends one
// failure notification and no progress.
TEST(CheckDownloadTest, ManifestWithoutMirrorsFailsTheDownloadWithCheckUrlError) {
    LogCapture log;
    DownloaderCurl downloader;
    testing::NotificationLog notifications;
    downloader.SetCallback(notifications.Callback());
    const std::string text =
        "<download size=\"5\" version=\"1\"><url size=\"0\"/><hash size=\"0\"/></download>";
    EXPECT_EQ(downloader.ParseConfig(text.c_str(), text.size()), E_FAIL);
    EXPECT_EQ(downloader.GetErrorCode(), DownloadCheckUrlError);
    EXPECT_EQ(downloader.GetState(), DownloadFailed);
    EXPECT_EQ(notifications.Events(),
              (std::vector<std::tuple<int, int, int>>{{NotifyFailed, 0, 0}}));
    EXPECT_EQ(notifications.Count(NotifyProgress), 0);
    EXPECT_EQ(log.Count("Error : BeginDownload (CheckDownload(siItem) != S_OK).\n"), 1);
}

}  // namespace
}  // namespace norvik
