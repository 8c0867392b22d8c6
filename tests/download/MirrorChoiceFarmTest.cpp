/*
 * Runs the mirror check against a farm of local mirrors and a pinger that answers with preset
 * times. It then compares the ordered mirror list, the per-mirror snapshot, the manifest flags and
 * the captured log lines with what the check should produce. The fixture writes the served file
 * and a copy whose name holds the first CDN marker, so CDN URLs resolve on a loopback mirror. Each
 * test adds mirrors, starts the farm, builds a manifest from URLs and runs Check. Mirrors are
 * added before Start, and a LogCapture only sees lines logged while it exists.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "download/MirrorCheck.h"
#include "download/MirrorProbes.h"
#include "download/MirrorUrl.h"
#include "tests/download/DownloadTestSupport.h"
#include "tests/support/MirrorFarm.h"
#include "tests/support/TemporaryFolder.h"

namespace norvik {
namespace {

using testing::FarmPinger;
using testing::LogCapture;
using testing::MirrorFarm;
using testing::MirrorSettings;

// One MiB plus 77 bytes, so the size is not a whole number of MiB; it is the length good mirrors
// serve and every manifest here announces.
constexpr std::size_t kCheckedFileSize = 1048576 + 77;

// Counts captured lines that begin with prefix, for lines whose tail (a host, a result) the test
// leaves open; an empty prefix would count every line.
int CountStartingWith(const LogCapture& log, const std::string& prefix) {
    int count = 0;
    for (const std::string& line : log.Messages()) {
        // rfind anchored at position 0 can only match at the start, so this is a starts-with test.
        count += line.rfind(prefix, 0) == 0 ? 1 : 0;
    }
    return count;
}

// Mirrors are pinged at the same time: the pings come in no particular order.
std::multiset<std::string> Unordered(const std::vector<std::string>& hosts) {
    // A multiset keeps duplicates, so a host pinged twice still shows as a mismatch.
    return {hosts.begin(), hosts.end()};
}

// Mirrors whose URL carries the build's first CDN marker serve the same file under a name that
// holds the marker, so a loopback mirror counts as the CDN whatever the build's markers are.
class MirrorChoiceFarmTest : public ::testing::Test {
  protected:
    // folder_ is declared before farm_, so it exists when the farm gets the path; the file itself
    // is written in the body, before any test adds or starts a mirror.
    MirrorChoiceFarmTest() : farm_(folder_ / "setup.exe") {
        testing::WritePseudoRandomFile(folder_ / "setup.exe", kCheckedFileSize);
        // The CDN copy sits next to setup.exe with the marker as a prefix, the file name CdnUrl
        // asks for.
        cdnFile_ = folder_ / (CdnMarkers().front() + "-setup.exe");
        std::filesystem::copy_file(folder_ / "setup.exe", cdnFile_);
    }

    // Serves the marker-named copy, so requests to CdnUrl find a file; returns the new mirror's
    // index.
    int AddCdn(MirrorSettings settings) { return farm_.Add(settings.File(cdnFile_)); }
    std::string CdnUrl(int mirror) const {
        // The host is the farm's loopback host, so only the marker in the file name lets IsCdnUrl
        // accept the URL.
        return "https://" + farm_.Host(mirror) + "/download/" + CdnMarkers().front() + "-setup.exe";
    }
    // A manifest listing the URLs in order, for the served file's size.
    static DownloadCfg ManifestOf(const std::vector<std::string>& urls) {
        DownloadCfg manifest;
        // The cast to int32 holds because kCheckedFileSize is far below its limit.
        manifest.size = static_cast<std::int32_t>(kCheckedFileSize);
        for (std::size_t i = 0; i < urls.size(); ++i) {
            // Entries past the last URL keep what a default DownloadCfg holds, so the URL list
            // must fit the manifest's mirror array.
            manifest.mirrors[i].url = urls[i];
            manifest.mirrors[i].valid = true;
        }
        return manifest;
    }
    // The mirror check with the network's probes, pinging through pinger.
    MirrorCheckResult Check(DownloadCfg& manifest, const std::shared_ptr<IPinger>& pinger) {
        // The empty string and null pointer are passed as they stand; only the pinger varies
        // between tests.
        MirrorProbes probes(pinger, "", nullptr);
        // CheckMirrors writes each mirror's valid and networkNotFull flags back into manifest,
        // which the tests read afterwards.
        return CheckMirrors(manifest, probes);
    }
    // Reduces UrlCfg entries to their URLs in order, so whole lists compare with EXPECT_EQ.
    static std::vector<std::string> UrlsOf(const std::vector<UrlCfg>& mirrors) {
        std::vector<std::string> urls;
        for (const UrlCfg& mirror : mirrors) {
            urls.push_back(mirror.url);
        }
        return urls;
    }

    testing::TemporaryFolder folder_;
    std::string cdnFile_;
    MirrorFarm farm_;
};

// Times go to mirrors by index: sorted, 10 (1), 20 (3), 30 (2), 40 (0) and 50 (5) are the five
// kept, so 60 (6) and 70 (4) are dropped from the list.
TEST_F(MirrorChoiceFarmTest, SevenGoodMirrorsGiveTheFiveFastestInOrder) {
    // Checks that the fixture's CDN URL is recognised; this test itself adds no CDN mirror.
    ASSERT_TRUE(IsCdnUrl(CdnUrl(0)));
    const std::vector<int> times = {40, 10, 30, 20, 70, 50, 60};
    std::vector<std::string> urls;
    for (int i = 0; i < 7; ++i) {
        farm_.Add(MirrorSettings::Good());
        // Even mirrors use http and odd ones https, so both schemes go through the check.
        urls.push_back(i % 2 == 0 ? farm_.HttpUrl(i) : farm_.HttpsUrl(i));
    }
    ASSERT_TRUE(farm_.Start()) << farm_.Error();

    LogCapture log;
    const auto pinger = FarmPinger(farm_, times);
    DownloadCfg manifest = ManifestOf(urls);
    const MirrorCheckResult result = Check(manifest, pinger);
    EXPECT_FALSE(result.mirrorList.empty());

    EXPECT_EQ(UrlsOf(result.mirrorList),
              (std::vector<std::string>{urls[1], urls[3], urls[2], urls[0], urls[5]}));
    const std::vector<UrlCfg>& checked = result.checked;
    // checked keeps every mirror in manifest order, the dropped ones included, with ping time and
    // bare host.
    EXPECT_EQ(UrlsOf(checked), urls);
    EXPECT_EQ(checked[4].pingTime, 70);
    EXPECT_EQ(checked[4].domain, farm_.Host(4));
    // With seven good mirrors no transfer count per mirror is forced, and with no CDN URL there is
    // no fallback.
    EXPECT_EQ(result.transfersPerMirror, 0);
    EXPECT_FALSE(result.cdnFallback.valid);
    for (int i = 0; i < 7; ++i) {
        // Leaving a mirror out of the list does not invalidate it: all seven stay valid and not
        // full in the manifest.
        EXPECT_TRUE(manifest.mirrors[i].valid && manifest.mirrors[i].networkNotFull) << i;
    }
    // Log IDs are manifest indexes; mirror 1 answered its ping in 10 ms.
    EXPECT_EQ(log.Count("Download_CheckPing: ID(1), Invalid(true), time(10).\n"), 1);
    EXPECT_EQ(log.Count("Download_CheckDownload: ID(6), FileSizeConsistent(true) "
                        "NetworkNotFull(true).\n"),
              1);
    EXPECT_EQ(log.Count("Download : GetNetworkNotFull IP(" + farm_.Host(2) + "), Result(1 ok).\n"),
              1);
}

// With the CDN URL alone the CDN is neither pinged nor asked for capacity; only its length is
// read, and the result asks for five transfers on it.
TEST_F(MirrorChoiceFarmTest, OnlyTheCdnAnsweringLeavesItAloneWithFiveTransfers) {
    AddCdn(MirrorSettings::Good());
    ASSERT_TRUE(farm_.Start()) << farm_.Error();

    LogCapture log;
    auto pinger = FarmPinger(farm_, {});
    DownloadCfg manifest = ManifestOf({CdnUrl(0)});
    const MirrorCheckResult result = Check(manifest, pinger);
    EXPECT_FALSE(result.mirrorList.empty());

    EXPECT_EQ(UrlsOf(result.mirrorList), std::vector<std::string>{CdnUrl(0)});
    EXPECT_EQ(result.transfersPerMirror, 5);
    const UrlCfg& fallback = result.cdnFallback;
    EXPECT_TRUE(fallback.valid);
    // The fallback's domain is the marker itself, not the loopback host the URL names.
    EXPECT_EQ(fallback.domain, CdnMarkers().front());
    // A CDN mirror gets only the length request.
    EXPECT_TRUE(pinger->Pinged().empty());
    EXPECT_EQ(log.Count("Download_GetDownloadFileLenth : result(" +
                        std::to_string(kCheckedFileSize) + "), url_err(0).\n"),
              1);
    EXPECT_EQ(CountStartingWith(log, "Download : GetNetworkNotFull"), 0);
    EXPECT_EQ(log.Count("Download_CheckDownload: Using Ama now.\n"), 1);
}

TEST_F(MirrorChoiceFarmTest, TwoGoodMirrorsGetTheCdnAddedLast) {
    farm_.Add(MirrorSettings::Good());
    AddCdn(MirrorSettings::Good());
    farm_.Add(MirrorSettings::Good());
    ASSERT_TRUE(farm_.Start()) << farm_.Error();

    LogCapture log;
    // The -1 in the CDN's slot is never used, since a CDN mirror is not pinged.
    const auto pinger = FarmPinger(farm_, {30, -1, 20});
    DownloadCfg manifest = ManifestOf({farm_.HttpUrl(0), CdnUrl(1), farm_.HttpsUrl(2)});
    const MirrorCheckResult result = Check(manifest, pinger);
    EXPECT_FALSE(result.mirrorList.empty());

    // The regular mirrors are sorted by ping, 20 ms (2) before 30 ms (0), and the CDN is appended
    // at the end.
    EXPECT_EQ(UrlsOf(result.mirrorList),
              (std::vector<std::string>{farm_.HttpsUrl(2), farm_.HttpUrl(0), CdnUrl(1)}));
    EXPECT_EQ(result.transfersPerMirror, 0);  // the default two per mirror
    // With two regular mirrors or fewer the check logs this line and then appends the CDN.
    EXPECT_EQ(log.Count("Download_CheckDownload: Warring, m_vecUrlCfg.size() <= 2.\n"), 1);
    EXPECT_EQ(log.Count("Download_CheckDownload: Add Ama now.\n"), 1);
}

// Mirror 1 reports a length one byte short, mirrors 2 and 3 serve flags "0" and "1" instead of the
// good settings' flag, and mirror 4's ping gets -1, so only mirror 0 passes every probe.
TEST_F(MirrorChoiceFarmTest, WrongLengthFullOrSilentMirrorsAreLeftOutButChecked) {
    farm_.Add(MirrorSettings::Good());
    farm_.Add(MirrorSettings::Fault().ReportedLength(kCheckedFileSize - 1));
    farm_.Add(MirrorSettings::Good().Flag("0"));
    farm_.Add(MirrorSettings::Good().Flag("1"));
    farm_.Add(MirrorSettings::Good());
    ASSERT_TRUE(farm_.Start()) << farm_.Error();

    LogCapture log;
    const auto pinger = FarmPinger(farm_, {10, 20, 30, 40, -1});
    std::vector<std::string> urls;
    for (int i = 0; i < 5; ++i) {
        urls.push_back(farm_.HttpsUrl(i));
    }
    DownloadCfg manifest = ManifestOf(urls);
    const MirrorCheckResult result = Check(manifest, pinger);
    EXPECT_FALSE(result.mirrorList.empty());

    EXPECT_EQ(UrlsOf(result.mirrorList), std::vector<std::string>{urls[0]});
    const std::vector<UrlCfg>& checked = result.checked;
    EXPECT_EQ(UrlsOf(checked), urls);
    for (const UrlCfg& mirror : checked) {
        EXPECT_TRUE(mirror.valid) << mirror.url;  // as the manifest had it when checked
        EXPECT_FALSE(mirror.networkNotFull) << mirror.url;
    }
    // Even the silent mirror's bare host is recorded in its checked entry.
    EXPECT_EQ(checked[4].domain, farm_.Host(4));
    // Only a wrong length or a silent ping clears valid; a full mirror stays valid but is not
    // marked not full.
    const bool valid[] = {true, false, true, true, false};
    const bool notFull[] = {true, false, false, false, false};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(manifest.mirrors[i].valid, valid[i]) << i;
        EXPECT_EQ(manifest.mirrors[i].networkNotFull, notFull[i]) << i;
    }
    EXPECT_TRUE(farm_.Requests(4).empty());  // never asked after the silent ping
    EXPECT_EQ(log.Count("Download_CheckPing: ID(4), Invalid(false), time(0).\n"), 1);
    EXPECT_EQ(log.Count("Download_CheckDownload: ID(1), FileSizeConsistent(false) "
                        "NetworkNotFull(false).\n"),
              1);
    // A flag other than the good one is logged without "ok" and counts as full.
    EXPECT_EQ(log.Count("Download : GetNetworkNotFull IP(" + farm_.Host(3) + "), Result(1).\n"), 1);
    // No CDN URL is in the manifest, so adding the fallback fails.
    EXPECT_EQ(log.Count("Download_CheckDownload: Add Ama fail.\n"), 1);
}

// CDN 0 reports a length one byte long and is invalidated; CDN 1 is the first with the right
// length and becomes the fallback, placed after the one regular mirror.
TEST_F(MirrorChoiceFarmTest, FirstCdnWithTheRightLengthBecomesTheFallbackAndLaterOnesAreNotUsed) {
    AddCdn(MirrorSettings::Fault().ReportedLength(kCheckedFileSize + 1));
    AddCdn(MirrorSettings::Good());
    AddCdn(MirrorSettings::Good());
    farm_.Add(MirrorSettings::Good());
    ASSERT_TRUE(farm_.Start()) << farm_.Error();

    LogCapture log;
    auto pinger = FarmPinger(farm_, {5, 5, 5, 50});
    DownloadCfg manifest = ManifestOf({CdnUrl(0), CdnUrl(1), CdnUrl(2), farm_.HttpUrl(3)});
    const MirrorCheckResult result = Check(manifest, pinger);
    EXPECT_FALSE(result.mirrorList.empty());

    EXPECT_EQ(UrlsOf(result.mirrorList), (std::vector<std::string>{farm_.HttpUrl(3), CdnUrl(1)}));
    EXPECT_EQ(result.cdnFallback.url, CdnUrl(1));
    // The later CDN URL is pinged and length-checked like a regular mirror, but never asked
    // for capacity nor used.
    EXPECT_EQ(Unordered(pinger->Pinged()), Unordered({farm_.Host(2), farm_.Host(3)}));
    // CDN 2 passes its ping and length check and so stays valid, yet it is absent from mirrorList.
    EXPECT_TRUE(manifest.mirrors[2].valid);
    EXPECT_EQ(UrlsOf(result.checked),
              (std::vector<std::string>{CdnUrl(0), CdnUrl(1), CdnUrl(2), farm_.HttpUrl(3)}));
    EXPECT_FALSE(result.checked[0].valid);
    // No capacity request is logged for CDN 2's host.
    EXPECT_EQ(CountStartingWith(log, "Download : GetNetworkNotFull IP(" + farm_.Host(2)), 0);
}

// The default ports 80 and 443 are written out; mirror 1 pings faster (10 ms) and comes first.
TEST_F(MirrorChoiceFarmTest, MirrorsNamingTheirPortArePingedAndAskedByTheirHost) {
    farm_.Add(MirrorSettings::Good());
    farm_.Add(MirrorSettings::Good());
    ASSERT_TRUE(farm_.Start()) << farm_.Error();

    LogCapture log;
    const auto pinger = FarmPinger(farm_, {20, 10});
    const std::vector<std::string> urls = {"http://" + farm_.Host(0) + ":80/download/setup.exe",
                                           "https://" + farm_.Host(1) + ":443/download/setup.exe"};
    DownloadCfg manifest = ManifestOf(urls);
    const MirrorCheckResult result = Check(manifest, pinger);

    // The transfers use the URLs as written; the host is pinged, asked and reported bare.
    EXPECT_EQ(UrlsOf(result.mirrorList), (std::vector<std::string>{urls[1], urls[0]}));
    EXPECT_EQ(Unordered(pinger->Pinged()), Unordered({farm_.Host(0), farm_.Host(1)}));
    EXPECT_EQ(result.checked[0].domain, farm_.Host(0));
    EXPECT_EQ(result.checked[1].domain, farm_.Host(1));
    EXPECT_EQ(log.Count("Download : GetNetworkNotFull IP(" + farm_.Host(0) + "), Result(1 ok).\n"),
              1);
    // The capacity request to mirror 1 went out over https, the scheme its URL names.
    EXPECT_TRUE(farm_.HasRequest(1, "https GET /flag.php - 200 4"));
}

// Far mirrors behind the farm's relay, whose pings the pinger seam answers after their round
// trips: probed at the same time, the check costs about what the slowest mirror's probes cost, and
// logs as probing them one after another does.
TEST_F(MirrorChoiceFarmTest, FarMirrorsAreProbedAtTheSameTimeYetLogInMirrorOrder) {
    // The third mirror, at 200 ms, is the slowest; timing it alone gives the baseline for all five
    // together.
    const std::vector<int> roundTrips = {120, 40, 200, 80, 160};
    std::vector<std::string> urls;
    for (int i = 0; i < 5; ++i) {
        farm_.Add(MirrorSettings::Good().FarAway(roundTrips[i]).LossPauses(0, 0));
        urls.push_back(farm_.HttpsUrl(i));
    }
    ASSERT_TRUE(farm_.Start()) << farm_.Error();
    // The pinger waits out each mirror's round trip before answering, so pings cost real time.
    const auto pinger = FarmPinger(farm_, roundTrips, true);
    // The manifest is taken by value, so each timing runs on a fresh copy and the result is
    // discarded.
    const auto secondsOfCheck = [&](DownloadCfg manifest) {
        const auto start = std::chrono::steady_clock::now();
        Check(manifest, pinger);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };

    // Measured before the LogCapture exists, so only the five-mirror check's lines are compared.
    const double slowest = secondsOfCheck(ManifestOf({urls[2]}));
    LogCapture log;
    const double all = secondsOfCheck(ManifestOf(urls));
    // One after another, the five pings alone would take 120 + 40 + 200 + 80 + 160 = 600 ms
    // against 200 ms for the slowest; 1.5 times the slowest leaves room for scheduling.
    EXPECT_LE(all, 1.5 * slowest) << "the slowest mirror alone took " << slowest << " s";

    // Four lines per mirror, grouped by mirror in manifest order, even though the probes overlap
    // in time.
    std::vector<std::string> expected;
    for (int i = 0; i < 5; ++i) {
        const std::string id = std::to_string(i);
        expected.push_back("Download_CheckPing: ID(" + id + "), Invalid(true), time(" +
                           std::to_string(roundTrips[i]) + ").\n");
        expected.push_back("Download_GetDownloadFileLenth : result(" +
                           std::to_string(kCheckedFileSize) + "), url_err(0).\n");
        expected.push_back("Download : GetNetworkNotFull IP(" + farm_.Host(i) + "), Result(" +
                           testing::kHasCapacityFlag + ").\n");
        expected.push_back("Download_CheckDownload: ID(" + id +
                           "), FileSizeConsistent(true) NetworkNotFull(true).\n");
    }
    EXPECT_EQ(log.Messages(), expected);
}

}  // namespace
}  // namespace norvik
