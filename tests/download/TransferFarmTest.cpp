/*
 * Exercises the download's HTTP layer against a local mirror farm that serves a pseudo-random
 * file. It covers ranged block transfers through caller-supplied write and progress callbacks,
 * HEAD length requests, short text queries, TLS peer checks with certificates made by openssl, and
 * fetching a manifest with a recording downloader. The fixture writes the file once, and each test
 * adds mirrors and then starts the farm before any request, so a mirror's index is its position
 * among the Add calls. Each mirror keeps a request log that records scheme, method, path, range,
 * status and body length, and the tests check what each mirror saw against it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "download/HttpTransfer.h"
#include "download/ManifestWriter.h"
#include "platform/TextCodec.h"
#include "platform/process/ProgramOutput.h"
#include "tests/download/DownloadTestSupport.h"
#include "tests/download/LoopbackPeers.h"
#include "tests/support/MirrorFarm.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestDesktopUser.h"

namespace norvik {
namespace {

using testing::MirrorFarm;
using testing::MirrorSettings;

// Two MiB plus 321 bytes, so the file spans three 1 MiB blocks. That is why three block digests
// are expected when the manifest is loaded.
constexpr std::size_t kTransferredFileSize = 2 * 1048576 + 321;

// Sink shared by both transfer callbacks: refuse makes Take accept nothing, and abort makes
// Progress stop the transfer.
struct Received {
    std::string body;
    bool refuse = false;
    bool abort = false;
};

// libcurl write callback. Returning fewer bytes than size * count, here 0, makes libcurl end the
// transfer with CURLE_WRITE_ERROR.
std::size_t Take(char* data, std::size_t size, std::size_t count, void* target) {
    auto* received = static_cast<Received*>(target);
    if (received->refuse) {
        return 0;
    }
    received->body.append(data, size * count);
    return size * count;
}

// libcurl transfer-progress callback. A nonzero return aborts the transfer with
// CURLE_ABORTED_BY_CALLBACK.
int Progress(void* target, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Received*>(target)->abort ? 1 : 0;
}

// The initializers rely on declaration order: folder_ exists before the file is written into it,
// and content_ holds the file's bytes before farm_ is built to serve that path.
class TransferFarmTest : public ::testing::Test {
  protected:
    TransferFarmTest()
        : content_(testing::WritePseudoRandomFile(folder_ / "setup.exe", kTransferredFileSize)),
          farm_(folder_ / "setup.exe") {}

    // Points both callbacks at received and runs one block transfer to completion, returning
    // libcurl's result code. start and end are inclusive byte offsets.
    int Block(const std::string& url, std::int32_t start, std::int32_t end,
              std::int32_t manifestSize, Received& received) {
        BlockTransferOptions options;
        options.url = url;
        options.start = start;
        options.end = end;
        options.manifestSize = manifestSize;
        options.write = &Take;
        options.writeTarget = &received;
        options.progress = &Progress;
        options.progressTarget = &received;
        return PerformAndRelease(CreateBlockTransfer(options));
    }

    // The file's manifest, "served.cfg", on mirror 0.
    bool ServeManifest() {
        // The manifest is written from the local file, so its size and digests match content_.
        if (!WriteDownloadManifest(ToWide(folder_ / "setup.exe"),
                                   {"http://127.0.0.2/download/setup.exe"},
                                   ToWide(folder_ / "served.cfg"))) {
            return false;
        }
        // Added first in every test that calls it, so it is mirror 0.
        farm_.Add(MirrorSettings::Good().File(folder_ / "served.cfg"));
        return true;
    }

    // Mirror 1 sends the manifest's request on to mirror 0 over the given scheme.
    void RedirectManifestOver(const std::string& scheme) {
        // Uses farm_.Host(0), so it must be called after ServeManifest has added mirror 0.
        farm_.Add(MirrorSettings::Fault()
                      .File(folder_ / "served.cfg")
                      .RedirectTo(scheme + "://" + farm_.Host(0) + "/download/served.cfg"));
    }

    testing::TemporaryFolder folder_;
    std::string content_;
    MirrorFarm farm_;
};

TEST_F(TransferFarmTest, BlockTransferAsksItsRangeFollowsRedirectsAndOmitsRangesPastTheEnd) {
    farm_.Add(MirrorSettings::Good());
    farm_.Add(MirrorSettings::Fault().RedirectTo(farm_.HttpsUrl(0)));
    ASSERT_TRUE(farm_.Start()) << farm_.Error();
    const std::int32_t size = static_cast<std::int32_t>(kTransferredFileSize);

    Received direct;
    // 1048999 - 1048570 + 1 = 430 bytes, a range that straddles the 1 MiB boundary at 1048576. The
    // mirror answers 206 with exactly those bytes.
    EXPECT_EQ(Block(farm_.HttpsUrl(0), 1048570, 1048999, size, direct), CURLE_OK);
    EXPECT_EQ(direct.body, content_.substr(1048570, 430));
    EXPECT_TRUE(farm_.HasRequest(0, "https GET /download/setup.exe bytes=1048570-1048999 206 430"));

    Received redirected;
    EXPECT_EQ(Block(farm_.HttpUrl(1), 0, 99, size, redirected), CURLE_OK);
    EXPECT_EQ(redirected.body, content_.substr(0, 100));
    // Mirror 1 logs only its 302 with an empty body; the 100 bytes arrive from mirror 0 over
    // HTTPS.
    EXPECT_TRUE(farm_.HasRequest(1, "http GET /download/setup.exe bytes=0-99 302 0"));

    // A range ending past the manifest's size is not asked for: the whole file comes.
    Received whole;
    // Here end equals the file size and manifestSize is one less, so the request carries no range
    // and the mirror answers 200 with the whole file.
    EXPECT_EQ(Block(farm_.HttpUrl(0), 0, size, size - 1, whole), CURLE_OK);
    EXPECT_EQ(whole.body, content_);
    EXPECT_TRUE(farm_.HasRequest(
        0, "http GET /download/setup.exe - 200 " + std::to_string(kTransferredFileSize)));
}

TEST_F(TransferFarmTest, BlockTransferEndsOnRefusedWriteAbortOrFiveSilentSeconds) {
    farm_.Add(MirrorSettings::Good());
    farm_.Add(MirrorSettings::Fault().StallAfter(1000));
    ASSERT_TRUE(farm_.Start()) << farm_.Error();
    const std::int32_t size = static_cast<std::int32_t>(kTransferredFileSize);

    Received refusing;
    refusing.refuse = true;
    // Take refuses the first chunk, so libcurl reports a write error instead of a partial success.
    EXPECT_EQ(Block(farm_.HttpUrl(0), 0, 99999, size, refusing), CURLE_WRITE_ERROR);
    Received aborting;
    aborting.abort = true;
    EXPECT_EQ(Block(farm_.HttpUrl(0), 0, size - 1, size, aborting), CURLE_ABORTED_BY_CALLBACK);

    Received stalled;
    const auto begin = std::chrono::steady_clock::now();
    // Mirror 1 sends 1000 bytes and then goes silent; the body keeps exactly those bytes.
    EXPECT_EQ(Block(farm_.HttpUrl(1), 0, size - 1, size, stalled), CURLE_OPERATION_TIMEDOUT);
    const auto waited = std::chrono::steady_clock::now() - begin;
    EXPECT_EQ(stalled.body, content_.substr(0, 1000));
    // libcurl's speed is a moving average, so the 5 s below 1 byte/s begin some seconds after
    // the last byte.
    EXPECT_GE(waited, std::chrono::seconds(5));
    // The upper bound leaves room for the averaging delay but still fails a transfer that never
    // times out.
    EXPECT_LT(waited, std::chrono::seconds(20));
}

TEST_F(TransferFarmTest, LengthRequestIsAHeadThatFollowsRedirects) {
    farm_.Add(MirrorSettings::Good());
    farm_.Add(MirrorSettings::Fault().NoLength());
    // The reported length is returned as given; the HEAD answer is not compared with the real file
    // size.
    farm_.Add(MirrorSettings::Fault().ReportedLength(kTransferredFileSize + 1));
    farm_.Add(MirrorSettings::Fault().RedirectTo(farm_.HttpUrl(0)));
    farm_.Add(MirrorSettings::Fault().Status(503));
    ASSERT_TRUE(farm_.Start()) << farm_.Error();

    const std::pair<std::string, std::int64_t> cases[] = {
        {farm_.HttpUrl(0), kTransferredFileSize},
        {farm_.HttpsUrl(0), kTransferredFileSize},
        {farm_.HttpUrl(1), -1},
        {farm_.HttpsUrl(2), kTransferredFileSize + 1},
        {farm_.HttpsUrl(3), kTransferredFileSize},
        {farm_.HttpUrl(4), -1},  // only a 200 answer tells the file's length
    };
    // curlCode stays CURLE_OK even when the length is -1, because the exchange itself succeeded;
    // -1 marks a missing length or a non-200 status.
    for (const auto& [url, length] : cases) {
        int curlCode = -1;
        EXPECT_EQ(RequestContentLength(url, "", curlCode), length) << url;
        EXPECT_EQ(curlCode, CURLE_OK) << url;
    }
    // Asked for HTTPS alone, it never follows a redirect to plain HTTP.
    int curlCode = -1;
    EXPECT_EQ(
        RequestContentLength(farm_.HttpsUrl(3), "", curlCode, nullptr, TransferSchemes::HttpsOnly),
        -1);
    EXPECT_EQ(curlCode, CURLE_UNSUPPORTED_PROTOCOL);
    EXPECT_TRUE(farm_.HasRequest(3, "https HEAD /download/setup.exe - 302 0"));
    // This plain-HTTP HEAD on mirror 0 comes from the redirected case in the loop; the HTTPS-only
    // call stops at mirror 3's 302.
    EXPECT_TRUE(farm_.HasRequest(0, "http HEAD /download/setup.exe - 200 0"));
}

TEST_F(TransferFarmTest, LengthRequestGivesUpOnAMirrorThatNeverAnswers) {
    farm_.Add(MirrorSettings::Fault().Silent());
    ASSERT_TRUE(farm_.Start()) << farm_.Error();
    const auto begin = std::chrono::steady_clock::now();
    int curlCode = -1;
    EXPECT_EQ(RequestContentLength(farm_.HttpsUrl(0), "", curlCode), -1);
    const auto waited = std::chrono::steady_clock::now() - begin;
    EXPECT_EQ(curlCode, CURLE_OPERATION_TIMEDOUT);
    // The bounds bracket a give-up after about ten seconds, with 100 ms of slack below.
    EXPECT_GE(waited, std::chrono::milliseconds(9900));
    EXPECT_LT(waited, std::chrono::seconds(15));
}

// Checks that HttpGetText returns the flag body, does not follow a redirect, and maps a stalled
// answer to "error".
TEST_F(TransferFarmTest, TextQueryStaysOnItsHostAndGivesUpAfterTwoSeconds) {
    farm_.Add(MirrorSettings::Good().Flag("1 spare capacity"));
    farm_.Add(MirrorSettings::Fault()
                  .RedirectTo(farm_.HttpsUrl(0))
                  .On("redirect", {"head", "get", "range", "flag"}));
    farm_.Add(MirrorSettings::Fault().StallAfter(10));
    ASSERT_TRUE(farm_.Start()) << farm_.Error();

    EXPECT_EQ(HttpGetText(farm_.FlagUrl(0)), "1 spare capacity");
    EXPECT_EQ(HttpGetText(farm_.FlagUrl(1)), "");  // the redirect's empty body, not followed

    const auto begin = std::chrono::steady_clock::now();
    // Mirror 2 stalls after 10 bytes, and HttpGetText returns "error" rather than the partial
    // text. The bounds bracket a two-second limit.
    EXPECT_EQ(HttpGetText(farm_.HttpUrl(2)), "error");
    const auto waited = std::chrono::steady_clock::now() - begin;
    EXPECT_GE(waited, std::chrono::milliseconds(1900));
    EXPECT_LT(waited, std::chrono::seconds(6));
}

TEST_F(TransferFarmTest, HttpsRefusesPeersOutsideTheTrustedAuthoritiesOrForAnotherHost) {
    farm_.Add(MirrorSettings::Good());
    ASSERT_TRUE(farm_.Start()) << farm_.Error();  // makes the test CA when it is missing
    const std::string caPath = MirrorFarm::CaPath();
    // The CA's private key is expected in the same folder as its certificate.
    const std::string caKey = caPath.substr(0, caPath.rfind('/')) + "/ca.key";
    const std::string openssl = "/usr/bin/openssl";

    // A self-signed certificate and two signed by the test CA, for 127.0.0.1 and another address.
    ASSERT_EQ(
        RunProgramForOutput(openssl,
                            {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1", "-subj",
                             "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1", "-keyout",
                             folder_ / "self.key", "-out", folder_ / "self.pem"},
                            "", nullptr),
        0);
    for (const char* address : {"127.0.0.1", "127.0.0.99"}) {
        const std::string name = folder_ / address;
        testing::WriteTextFile(name + ".ext", std::string("subjectAltName=IP:") + address + "\n");
        ASSERT_EQ(RunProgramForOutput(openssl,
                                      {"req", "-new", "-newkey", "rsa:2048", "-nodes", "-subj",
                                       std::string("/CN=") + address, "-keyout", name + ".key",
                                       "-out", name + ".csr"},
                                      "", nullptr),
                  0);
        ASSERT_EQ(RunProgramForOutput(openssl,
                                      {"x509", "-req", "-in", name + ".csr", "-CA", caPath,
                                       "-CAkey", caKey, "-set_serial", "7", "-days", "1",
                                       "-extfile", name + ".ext", "-out", name + ".pem"},
                                      "", nullptr),
                  0);
    }

    testing::TlsStatusServer signedForThisHost(folder_ / "127.0.0.1.pem",
                                               folder_ / "127.0.0.1.key");
    ASSERT_TRUE(signedForThisHost.Listening());
    // Only checks that the request did not fail; the body's text is not compared.
    EXPECT_NE(HttpGetText(signedForThisHost.Url("/flag.php")), "error");

    testing::TlsStatusServer selfSigned(folder_ / "self.pem", folder_ / "self.key");
    ASSERT_TRUE(selfSigned.Listening());
    EXPECT_EQ(HttpGetText(selfSigned.Url("/flag.php")), "error");

    testing::TlsStatusServer otherHost(folder_ / "127.0.0.99.pem", folder_ / "127.0.0.99.key");
    ASSERT_TRUE(otherHost.Listening());
    // A trusted chain alone is not enough: the certificate must name the host that was asked for.
    EXPECT_EQ(HttpGetText(otherHost.Url("/flag.php")), "error");
}

// The manifest is fetched through mirror 1's HTTPS redirect and must be saved as the target's name
// plus ".cfg", then loaded as the download to begin.
TEST_F(TransferFarmTest, FetchedManifestIsWrittenBesideTheTargetAndLoaded) {
    ASSERT_TRUE(ServeManifest());
    RedirectManifestOver("https");
    ASSERT_TRUE(farm_.Start()) << farm_.Error();

    testing::LogCapture log;
    const std::string target = folder_ / "out/setup.exe";
    testing::MakeFolders(folder_ / "out");
    {
        // Scoped so the downloader is destroyed before the saved manifest is read below.
        testing::RecordingDownloader downloader;
        const std::string manifestUrl = "https://" + farm_.Host(1) + "/download/served.cfg";
        // S_OK only means the fetch started on the worker; WaitForWorker must come before Began is
        // inspected.
        ASSERT_EQ(downloader.DownloadConfig(manifestUrl, target), S_OK);
        downloader.WaitForWorker();
        ASSERT_EQ(downloader.Began().size(), 1u);
        EXPECT_EQ(downloader.Began()[0].size, static_cast<int>(kTransferredFileSize));
        EXPECT_EQ(downloader.Began()[0].targetPath, target);
        EXPECT_EQ(downloader.Began()[0].blockDigests.size(), 3u);
    }
    // The saved manifest must match the served one byte for byte.
    EXPECT_EQ(testing::ReadTextFile(target + ".cfg"),
              testing::ReadTextFile(folder_ / "served.cfg"));
    EXPECT_TRUE(farm_.HasRequest(1, "https GET /download/served.cfg - 302 0"));
    EXPECT_EQ(log.Count("Download_Thread_Download_Cfg : succeed.\n"), 1);
}

// Root (a root login; the window side of a split is the user) fetching the manifest beside a
// target in a folder the desktop user controls, where the user planted links at both names:
// root follows neither, so neither linked file changes and both links stay as they were.
TEST_F(TransferFarmTest, LinksPlantedAtTheManifestAndTargetReachNothing) {
    // Needs only mirror 0; the downloader is pointed at it directly over HTTPS.
    ASSERT_TRUE(ServeManifest());
    ASSERT_TRUE(farm_.Start()) << farm_.Error();

    testing::TemporaryFolder root;
    testing::TestDesktopUser user(root.Path());
    ASSERT_TRUE(user.Ready());
    const std::string downloads = user.Home() + "/Downloads/Norvik Zentaro Downloader";
    const std::string target = downloads + "/setup.exe";
    const std::string guarded = user.SystemRootFolder() + "/etc/guarded";
    const testing::FileState before = testing::MakeGuardedFile(guarded);
    // Both links are made as the desktop user, so they belong to that user, not root.
    ASSERT_TRUE(user.AsUser([&] {
        testing::MakeFolders(downloads);
        return symlink(guarded.c_str(), (target + ".cfg").c_str()) == 0 &&
               symlink(guarded.c_str(), target.c_str()) == 0;
    }));
    {
        testing::RecordingDownloader downloader;
        // Refusing to start is acceptable here; the test only waits when the fetch did start. What
        // must hold either way is checked below.
        if (downloader.DownloadConfig("https://" + farm_.Host(0) + "/download/served.cfg",
                                      target) == S_OK) {
            downloader.WaitForWorker();
        }
    }
    // The guarded file's recorded state must be unchanged, whether or not anything was downloaded.
    EXPECT_EQ(testing::StateOf(guarded), before);
    for (const std::string& link : {target, target + ".cfg"}) {
        struct stat info {};
        EXPECT_TRUE(lstat(link.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) << link;
    }
}

// Mirror 1 redirects the HTTPS manifest request to plain HTTP; the fetch must fail rather than
// follow it.
TEST_F(TransferFarmTest, FetchedManifestNeverFollowsARedirectOffHttps) {
    ASSERT_TRUE(ServeManifest());
    RedirectManifestOver("http");
    ASSERT_TRUE(farm_.Start()) << farm_.Error();

    testing::RecordingDownloader downloader;
    ASSERT_EQ(downloader.DownloadConfig("https://" + farm_.Host(1) + "/download/served.cfg",
                                        folder_ / "setup.exe"),
              S_OK);
    downloader.WaitForWorker();
    // No download began, and the failure is reported as a manifest download error.
    EXPECT_TRUE(downloader.Began().empty());
    EXPECT_EQ(downloader.GetErrorCode(), ConfigDownloadError);
    EXPECT_EQ(downloader.GetState(), DownloadFailed);
    EXPECT_TRUE(farm_.HasRequest(1, "https GET /download/served.cfg - 302 0"));
    for (const std::string& request : farm_.Requests(0)) {
        // rfind(prefix, 0) == 0 tests whether the log line starts with "http ", that is, a
        // plain-HTTP request.
        EXPECT_NE(request.rfind("http ", 0), 0u) << request;  // never fetched over plain HTTP
    }
}

}  // namespace
}  // namespace norvik
