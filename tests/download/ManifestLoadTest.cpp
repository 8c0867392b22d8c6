/*
 * Tests how download manifests, small XML documents giving size, version, mirror URLs and MD5
 * digests, are accepted or refused. Manifest() builds a valid default document (size 5, two
 * loopback mirrors, two digests), and each case overrides one piece. RecordingDownloader records
 * the notifications it sends and every record handed to BeginDownload. So a refused manifest shows
 * up as one failure notification with an empty Began(), and an accepted one as exactly one
 * recorded record. Loads from memory or over the network run on a worker, so those tests call
 * WaitForWorker before they inspect anything, and they count log lines through LogCapture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "download/ManifestReader.h"
#include "download/ManifestWriter.h"
#include "download/XMLParse.h"
#include "platform/TextCodec.h"
#include "tests/download/DownloadTestSupport.h"
#include "tests/support/TemporaryFolder.h"

namespace norvik {
namespace {

using testing::LogCapture;
using testing::ReadTextFile;
using testing::RecordingDownloader;
using testing::TemporaryFolder;
using testing::WriteTextFile;
using Notification = std::tuple<int, int, int>;

// A refused manifest produces exactly this one failure notification. A target that already matches
// produces the one finished notification below instead.
const std::vector<Notification> kFailedAtStart = {{NotifyFailed, 0, 0}};
const std::vector<Notification> kFinishedWithoutTransfer = {{NotifyFinished, 0, 1}};
// The parser puts hash item_0 in wholeFileDigest and every later item in blockDigests. With the
// default hash list that gives A as the whole-file digest and {B} as the block digests.
constexpr char kDigestA[] = "0123456789ABCDEF0123456789ABCDEF";
constexpr char kDigestB[] = "FEDCBA9876543210FEDCBA9876543210";

std::string UrlItems(int count, const std::string& url = "") {
    std::string items;
    for (int i = 0; i < count; ++i) {
        items += "<item_" + std::to_string(i) + " value=\"" +
                 (url.empty() ? "http://127.0.0." + std::to_string(i + 2) + "/download/setup.exe"
                              : url) +
                 "\"/>";
    }
    return items;
}

std::string Manifest(const std::string& attributes = "size=\"5\" name=\"setup.exe\" version=\"1\"",
                     const std::string& url = "<url size=\"2\">" + UrlItems(2) + "</url>",
                     const std::string& hash = std::string("<hash size=\"2\"><item_0 value=\"") +
                                               kDigestA + "\"/><item_1 value=\"" + kDigestB +
                                               "\"/></hash>") {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<download " + attributes + ">" + url +
           hash + "</download>";
}

TEST(ManifestLoadTest, EveryRefusedManifestEndsTheDownloadWithItsCode) {
    const std::string longUrl = "http://127.0.0.2/download/" + std::string(1040 - 26, 'x');
    const std::string attributes = "size=\"5\" version=\"1\"";
    struct Case {
        const char* what;
        std::string text;
        DownloadErrorCode code;
        HRESULT result;
    };
    // 30000 unclosed <d> elements must be refused as a load error, not handled by recursing that
    // deep.
    std::string deep;
    for (int i = 0; i < 30000; ++i) {
        deep += "<d>";
    }
    // The comment alone is kMaxManifestBytes long, so a document that is otherwise valid is
    // refused for its size.
    const std::string padding = "<!--" + std::string(kMaxManifestBytes, ' ') + "-->";
    // Failures to read the document give E_INVALIDARG with ConfigLoadError. A readable document
    // with a bad field gives E_ABORT and that field's own code. Version 2 asks for an updated
    // downloader, while version 0 is accepted in the next test. 2147483648 is one past the largest
    // 32-bit signed int.
    const Case table[] = {
        {"malformed", "<download size=\"5\" version=\"1\"><url>", ConfigLoadError, E_INVALIDARG},
        {"nested 30000 deep", Manifest(attributes, "<url size=\"0\"/>" + deep), ConfigLoadError,
         E_INVALIDARG},
        {"over 1 MiB", padding + Manifest(), ConfigLoadError, E_INVALIDARG},
        {"empty", "", ConfigLoadError, E_INVALIDARG},
        {"no version", Manifest("size=\"5\""), ConfigLoadVersionError, E_ABORT},
        {"version text", Manifest("size=\"5\" version=\"1.0\""), ConfigLoadVersionError, E_ABORT},
        {"version 2", Manifest("size=\"5\" version=\"2\""), NeedUpdateDownload, E_ABORT},
        {"no size", Manifest("version=\"1\""), ConfigLoadFileSizeError, E_ABORT},
        {"size over 31 bits", Manifest("size=\"2147483648\" version=\"1\""),
         ConfigLoadFileSizeError, E_ABORT},
        {"negative size", Manifest("size=\"-1\" version=\"1\""), ConfigLoadFileSizeError, E_ABORT},
        {"size equals marker", Manifest("size=\"-9999999\" version=\"1\""), ConfigLoadFileSizeError,
         E_ABORT},
        {"no url size", Manifest(attributes, "<url>" + UrlItems(2) + "</url>"),
         ConfigLoadUrlSizeError, E_ABORT},
        {"url size 3, two items", Manifest(attributes, "<url size=\"3\">" + UrlItems(2) + "</url>"),
         ConfigLoadUrlError, E_ABORT},
        {"url of 1040 characters",
         Manifest(attributes, "<url size=\"1\">" + UrlItems(1, longUrl) + "</url>"),
         ConfigLoadUrlError, E_ABORT},
        {"no hash size", Manifest(attributes, "<url size=\"0\"/>", "<hash/>"),
         ConfigLoadHashSizeError, E_ABORT},
        {"hash size 3, two items",
         Manifest(attributes, "<url size=\"0\"/>",
                  "<hash size=\"3\"><item_0 value=\"A\"/><item_1 value=\"B\"/></hash>"),
         ConfigLoadHashError, E_ABORT},
    };

    // Each case gets a fresh downloader, so error codes and notifications cannot carry over from
    // one case to the next.
    for (const Case& c : table) {
        RecordingDownloader downloader;
        EXPECT_EQ(downloader.ParseConfig(c.text.c_str(), c.text.size()), c.result) << c.what;
        EXPECT_EQ(downloader.GetErrorCode(), c.code) << c.what;
        EXPECT_EQ(downloader.GetState(), DownloadFailed) << c.what;
        EXPECT_FALSE(downloader.IsDownloading()) << c.what;
        EXPECT_EQ(downloader.Notifications(), kFailedAtStart) << c.what;
        EXPECT_TRUE(downloader.Began().empty()) << c.what;
    }
}

TEST(ManifestLoadTest, AcceptedManifestsReachBeginDownloadWithTheirRecord) {
    const std::string attributes = "size=\"5\" version=\"1\"";
    struct Case {
        const char* what;
        std::string text;
        int mirrors;
        std::size_t blockDigests;
        std::string wholeFileDigest;
    };
    // Twelve listed mirrors leave only the first ten filled in. The block digest count is the
    // number of hash items minus the whole-file one: 2 items give 1, and 0 items give none and an
    // empty whole-file digest.
    const Case cases[] = {
        {"two mirrors", Manifest(), 2, 1, kDigestA},
        {"version 0", Manifest("size=\"5\" version=\"0\""), 2, 1, kDigestA},
        {"twelve mirrors, ten read",
         Manifest(attributes, "<url size=\"12\">" + UrlItems(12) + "</url>"), 10, 1, kDigestA},
        {"no mirrors", Manifest(attributes, "<url size=\"0\"/>"), 0, 1, kDigestA},
        {"no digests",
         Manifest(attributes, "<url size=\"1\">" + UrlItems(1) + "</url>", "<hash size=\"0\"/>"), 1,
         0, ""},
        {"url of 1039 characters",
         Manifest(attributes,
                  "<url size=\"1\">" +
                      UrlItems(1, "http://127.0.0.2/download/" + std::string(1039 - 26, 'x')) +
                      "</url>"),
         1, 1, kDigestA},
    };
    for (const Case& c : cases) {
        RecordingDownloader downloader;
        EXPECT_EQ(downloader.ParseConfig(c.text.c_str(), c.text.size()), S_OK) << c.what;
        EXPECT_EQ(downloader.GetErrorCode(), NoError) << c.what;
        EXPECT_TRUE(downloader.Notifications().empty()) << c.what;
        ASSERT_EQ(downloader.Began().size(), 1u) << c.what;
        const DownloadCfg manifest = downloader.Began()[0];
        EXPECT_EQ(manifest.size, 5) << c.what;
        EXPECT_EQ(manifest.wholeFileDigest, c.wholeFileDigest) << c.what;
        EXPECT_EQ(manifest.blockDigests.size(), c.blockDigests) << c.what;
        // Every slot is checked, not only the filled ones. Slots past the mirror count must stay
        // invalid with an empty URL.
        for (int i = 0; i < static_cast<int>(kMaxManifestMirrors); ++i) {
            EXPECT_EQ(manifest.mirrors[i].valid, i < c.mirrors) << c.what << " mirror " << i;
            EXPECT_EQ(manifest.mirrors[i].url.empty(), i >= c.mirrors) << c.what << " mirror " << i;
        }
    }
}

// ParseManifest fills a record without any downloader. targetPath stays empty because only the
// load calls set it.
TEST(ManifestLoadTest, ParsedWithoutADownloadOrAnyFile) {
    DownloadCfg manifest;
    const std::string text = Manifest();
    EXPECT_EQ(ParseManifest(text.c_str(), text.size(), manifest), NoError);
    EXPECT_EQ(manifest.size, 5);
    EXPECT_EQ(manifest.mirrors[1].url, "http://127.0.0.3/download/setup.exe");
    EXPECT_EQ(manifest.wholeFileDigest, kDigestA);
    EXPECT_EQ(manifest.blockDigests, std::vector<std::string>{kDigestB});
    EXPECT_TRUE(manifest.targetPath.empty());

    // The same record is reused, and refusals still return their specific code. A null buffer with
    // a nonzero length is a load error.
    const std::string refused = Manifest("size=\"5\" version=\"2\"");
    EXPECT_EQ(ParseManifest(refused.c_str(), refused.size(), manifest), NeedUpdateDownload);
    EXPECT_EQ(ParseManifest(nullptr, 10, manifest), ConfigLoadError);
}

// large.cfg is the valid manifest followed by kMaxManifestBytes spaces. It is refused for its size
// alone, while small.cfg with the same content loads.
TEST(ManifestLoadTest, ManifestFileOver1MiBIsRefusedUnread) {
    TemporaryFolder folder;
    const std::string text = Manifest();
    WriteTextFile(folder / "small.cfg", text);
    WriteTextFile(folder / "large.cfg", text + std::string(kMaxManifestBytes, ' '));
    RecordingDownloader downloader;
    EXPECT_EQ(downloader.LoadConfigFile(ToWide(folder / "large.cfg"), folder / "setup.exe"),
              E_INVALIDARG);
    EXPECT_EQ(downloader.GetErrorCode(), ConfigLoadError);
    EXPECT_TRUE(downloader.Began().empty());
    EXPECT_EQ(downloader.LoadConfigFile(ToWide(folder / "small.cfg"), folder / "setup.exe"), S_OK);
    EXPECT_EQ(downloader.Began().size(), 1u);
}

// 146761056 still fits in 31 bits. LoadConfigFromMemory returns S_OK before parsing. A second call
// while the first worker is still busy gets E_FAIL, and its target path is never used.
TEST(ManifestLoadTest, MemoryManifestRunsOnItsWorkerWithTheTargetPath) {
    LogCapture log;
    const std::string text =
        Manifest("size=\"146761056\" version=\"1\"", "<url size=\"2\">" + UrlItems(2) + "</url>");
    {
        RecordingDownloader downloader;
        ASSERT_EQ(downloader.LoadConfigFromMemory(text.c_str(), text.size(), "/tmp/x/setup.exe"),
                  S_OK);
        EXPECT_EQ(downloader.LoadConfigFromMemory(text.c_str(), text.size(), "/tmp/y"), E_FAIL);
        downloader.WaitForWorker();
        const DownloadCfg manifest = downloader.Began().at(0);
        EXPECT_EQ(manifest.targetPath, "/tmp/x/setup.exe");
        EXPECT_EQ(manifest.size, 146761056);
        EXPECT_EQ(manifest.mirrors[1].url, "http://127.0.0.3/download/setup.exe");
        EXPECT_EQ(manifest.blockDigests, std::vector<std::string>{kDigestB});
        EXPECT_TRUE(downloader.IsDownloading());  // the download itself clears it
    }
    // The log is counted after the downloader has been destroyed.
    EXPECT_EQ(log.Count("Download_Thread_Download_Cfg : succeed.\n"), 1);
}

// Malformed text logs "failed", and a null buffer logs "error". Both end the same way, with a
// single failure notification.
TEST(ManifestLoadTest, WorkerReportsFailureOrMissingDataThroughTheEpilogue) {
    LogCapture log;
    const std::string bad = "<download";
    {
        RecordingDownloader downloader;
        ASSERT_EQ(downloader.LoadConfigFromMemory(bad.c_str(), bad.size(), "/tmp/setup.exe"), S_OK);
        downloader.WaitForWorker();
        EXPECT_EQ(downloader.Notifications(), kFailedAtStart);
        EXPECT_EQ(downloader.GetErrorString(), "ConfigLoadError");
    }
    {
        RecordingDownloader downloader;
        ASSERT_EQ(downloader.LoadConfigFromMemory(nullptr, 0, "/tmp/setup.exe"), S_OK);
        downloader.WaitForWorker();
        EXPECT_EQ(downloader.Notifications(), kFailedAtStart);
        EXPECT_EQ(downloader.GetState(), DownloadFailed);
    }
    EXPECT_EQ(log.Count("Download_Thread_Download_Cfg : failed.\n"), 1);
    EXPECT_EQ(log.Count("Download_Thread_Download_Cfg : error.\n"), 1);
}

// The target is 1572864 bytes (1.5 MiB) of 'z', and the manifest is written from that very file,
// so every digest matches. Loading then finishes with NoNeedDownload and never calls
// BeginDownload.
TEST(ManifestLoadTest, ExistingTargetWithTheWholeFileDigestNeedsNoDownload) {
    TemporaryFolder folder;
    const std::string target = folder / "setup.exe";
    WriteTextFile(target, std::string(3 * 1048576 / 2, 'z'));
    ASSERT_TRUE(WriteDownloadManifest(ToWide(target), {"http://127.0.0.2/download/setup.exe"},
                                      ToWide(folder / "setup.cfg")));
    const std::string manifest = ReadTextFile(folder / "setup.cfg");
    {
        RecordingDownloader downloader;
        ASSERT_EQ(downloader.LoadConfigFromMemory(manifest.c_str(), manifest.size(), target), S_OK);
        downloader.WaitForWorker();
        EXPECT_EQ(downloader.Notifications(), kFinishedWithoutTransfer);
        EXPECT_EQ(downloader.GetState(), DownloadFinished);
        EXPECT_EQ(downloader.GetErrorCode(), NoNeedDownload);
        EXPECT_FALSE(downloader.IsDownloading());
        EXPECT_TRUE(downloader.Began().empty());
    }

    // Digests are compared as exact upper-case text; a changed file does not match either.
    std::string lowerCase = manifest;
    // Lowering the whole manifest also lowers the hex digits of the digests.
    std::transform(lowerCase.begin(), lowerCase.end(), lowerCase.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // One changed byte gives a different digest for the whole file and for the first block.
    std::string changedFile(3 * 1048576 / 2, 'z');
    changedFile[7] = 'y';
    for (const auto& [text, content] : {std::pair{lowerCase, std::string(3 * 1048576 / 2, 'z')},
                                        std::pair{manifest, changedFile}}) {
        WriteTextFile(target, content);
        RecordingDownloader downloader;
        EXPECT_EQ(downloader.ParseConfig(text.c_str(), text.size()), S_OK);
        EXPECT_EQ(downloader.Began().size(), 1u);
        EXPECT_EQ(downloader.GetErrorCode(), NoError);
    }
}

// A null parser is refused before any path check.
TEST(ManifestLoadTest, RefusesMissingParserAndOverlongTargetPath) {
    std::shared_ptr<IXMLParse> parser;
    ASSERT_EQ(CreateXMLParse(parser), S_OK);
    const std::string text = Manifest();
    ASSERT_EQ(parser->LoadFromString(text.c_str(), text.size()), 1);

    RecordingDownloader downloader;
    EXPECT_EQ(downloader.LoadConfig(nullptr, "/tmp/setup.exe"), E_INVALIDARG);
    EXPECT_EQ(downloader.GetErrorCode(), ConfigLoadError);

    // Counted in characters, not bytes: 259 two-byte characters fit, 260 do not.
    std::string longest = "/";
    // "/" plus 258 two-byte characters is 259 characters in 517 bytes. One more character makes
    // 260 characters in 519 bytes.
    for (int i = 0; i < 258; ++i) {
        longest += "\xC3\xBC";
    }
    EXPECT_EQ(downloader.LoadConfig(parser, longest + "\xC3\xBC"), E_INVALIDARG);
    EXPECT_TRUE(downloader.Began().empty());
    EXPECT_EQ(downloader.LoadConfig(parser, longest), S_OK);
    EXPECT_EQ(downloader.Began().at(0).targetPath, longest);
}

// Each of the three connection attempts logs "failed", and only the final give-up logs "error" and
// sets ConfigDownloadError.
TEST(ManifestLoadTest, FetchedManifestFailsOnceAfterThreeAttempts) {
    TemporaryFolder folder;
    LogCapture log;
    {
        RecordingDownloader downloader;
        // Nothing listens on port 1 of loopback: every attempt is refused at once.
        ASSERT_EQ(downloader.DownloadConfig("https://127.0.0.1:1/setup.cfg", folder / "setup.exe"),
                  S_OK);
        downloader.WaitForWorker();
        EXPECT_EQ(downloader.GetErrorCode(), ConfigDownloadError);
        EXPECT_EQ(downloader.Notifications(), kFailedAtStart);
        EXPECT_EQ(downloader.GetState(), DownloadFailed);
        EXPECT_FALSE(downloader.IsDownloading());
    }
    EXPECT_EQ(log.Count("Download_Thread_Download_Cfg : failed.\n"), 3);
    EXPECT_EQ(log.Count("Download_Thread_Download_Cfg : error.\n"), 1);

    // These refusals happen in the call itself: the target's folder does not exist, the URL is too
    // long, or the scheme is not https. None of them starts a worker.
    RecordingDownloader downloader;
    EXPECT_EQ(
        downloader.DownloadConfig("https://127.0.0.1:1/setup.cfg", folder / "no/dir/setup.exe"),
        E_INVALIDARG);
    EXPECT_EQ(downloader.DownloadConfig("https://127.0.0.1:1/" + std::string(520, 'a'),
                                        folder / "setup.exe"),
              E_INVALIDARG);
    // The manifest decides what everything is checked by: it comes over HTTPS or not at all.
    for (const char* url : {"http://127.0.0.1:1/setup.cfg", "ftp://127.0.0.1:1/setup.cfg",
                            "file:///tmp/setup.cfg", "127.0.0.1/setup.cfg"}) {
        EXPECT_EQ(downloader.DownloadConfig(url, folder / "plain.exe"), E_INVALIDARG) << url;
    }
    EXPECT_EQ(log.Count("Download_DownloadConfig : refused, the manifest address is not https.\n"),
              4);
    // No manifest file appears beside the refused target.
    EXPECT_FALSE(testing::PathExists(folder / "plain.exe.cfg"));
    EXPECT_FALSE(downloader.IsDownloading());
}

// Values without a name, 22, 99 and -1 among them, come back as their decimal text, including the
// sign.
TEST(DownloadErrorNameTest, NamesEveryCodeAndFallsBackToTheNumber) {
    EXPECT_EQ(DownloadErrorName(NoError), "NoError");
    EXPECT_EQ(DownloadErrorName(ConfigLoadUrlError), "ConfigLoadUrlError");
    EXPECT_EQ(DownloadErrorName(DownloadCheckUrlError), "DownloadCheckUrlError");
    EXPECT_EQ(DownloadErrorName(CheckHashError), "CheckHashError");
    EXPECT_EQ(DownloadErrorName(22), "22");
    EXPECT_EQ(DownloadErrorName(99), "99");
    EXPECT_EQ(DownloadErrorName(-1), "-1");
}

}  // namespace
}  // namespace norvik
