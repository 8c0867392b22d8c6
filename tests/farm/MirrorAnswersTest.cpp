/*
 * Tests what each kind of mirror answers. The fixture writes a pseudo-random setup file of
 * kFileSize bytes and builds a farm that serves it. Each test adds mirrors with good or fault
 * settings, starts the farm, fetches over HTTP and HTTPS with FetchFromMirror, and compares bodies
 * with slices of the file's content. HasRequest checks a mirror's request log, whose lines read as
 * scheme, method, path, range or "-", status and byte count.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "tests/farm/FarmProbe.h"
#include "tests/support/MirrorFarm.h"
#include "tests/support/TemporaryFolder.h"

namespace norvik {
namespace {

using testing::FetchFromMirror;
using testing::kHasCapacityFlag;
using testing::MirrorFarm;
using testing::MirrorReply;
using testing::MirrorRequest;
using testing::MirrorSettings;

// 3145851 bytes, so the file does not end on a MiB boundary; the last byte's index is 3145850.
constexpr std::size_t kFileSize = 3 * 1048576 + 123;

// Inclusive "first-last"; only the range is set and every other field keeps its default.
MirrorRequest Range(std::size_t first, std::size_t last) {
    return {std::to_string(first) + "-" + std::to_string(last)};
}

MirrorRequest Head() {
    MirrorRequest request;
    request.head = true;
    return request;
}

class MirrorAnswersTest : public ::testing::Test {
  protected:
    // Members are built in declaration order, folder_, content_, farm_, so the folder exists
    // before the file is written and the file exists before the farm opens it.
    MirrorAnswersTest()
        : content_(testing::WritePseudoRandomFile(folder_ / "setup.exe", kFileSize)),
          farm_(folder_ / "setup.exe") {}

    // Both ends inclusive: Slice(0, 0) is one byte, and Slice(last - 99, last) is the final 100
    // bytes.
    std::string Slice(std::size_t first, std::size_t last) const {
        return content_.substr(first, last - first + 1);
    }

    testing::TemporaryFolder folder_;
    std::string content_;
    MirrorFarm farm_;
};

TEST_F(MirrorAnswersTest, BothKindsServeExactRangesAndLengthsOverHttpAndHttps) {
    farm_.Add(MirrorSettings::Good());
    farm_.Add(MirrorSettings::Fault());
    ASSERT_TRUE(farm_.Start()) << farm_.Error();

    const std::size_t last = kFileSize - 1;
    const std::vector<std::pair<std::size_t, std::size_t>> ranges = {
        {0, 0}, {1048576, 2097151}, {last - 99, last}};
    for (int mirror : {0, 1}) {
        for (const std::string& url : {farm_.HttpUrl(mirror), farm_.HttpsUrl(mirror)}) {
            SCOPED_TRACE(url);
            const MirrorReply head = FetchFromMirror(url, Head());
            EXPECT_EQ(head.code, CURLE_OK);
            EXPECT_EQ(head.status, 200);
            EXPECT_EQ(head.length, static_cast<curl_off_t>(kFileSize));
            for (const auto& [first, lastByte] : ranges) {
                const MirrorReply part = FetchFromMirror(url, Range(first, lastByte));
                EXPECT_EQ(part.code, CURLE_OK);
                EXPECT_EQ(part.status, 206);
                // Compared inside EXPECT_TRUE so a failure prints only the range and not two
                // multi-megabyte strings.
                EXPECT_TRUE(part.body == Slice(first, lastByte)) << first << "-" << lastByte;
            }
            EXPECT_TRUE(FetchFromMirror(url).body == content_);
        }
        // Without a Flag setting, the flag URL answers kHasCapacityFlag.
        EXPECT_EQ(FetchFromMirror(farm_.FlagUrl(mirror)).body, kHasCapacityFlag);
        // Log lines show the range and byte count: a one-byte range over HTTPS, and a HEAD over
        // HTTP with 0 body bytes.
        EXPECT_TRUE(farm_.HasRequest(mirror, "https GET /download/setup.exe bytes=0-0 206 1"));
        EXPECT_TRUE(farm_.HasRequest(mirror, "http HEAD /download/setup.exe - 200 0"));
    }
}

TEST_F(MirrorAnswersTest, LengthFlagStatusAndRedirectFaultsAnswerAsSet) {
    // Add returns the new mirror's index, which is used below to build its URLs.
    const int full = farm_.Add(MirrorSettings::Good().Flag("0"));
    const int wrongLength = farm_.Add(MirrorSettings::Fault().ReportedLength(12345));
    const int noLength = farm_.Add(MirrorSettings::Fault().NoLength());
    const int fullFault = farm_.Add(MirrorSettings::Fault().Flag("0"));
    const int oneCharacter = farm_.Add(MirrorSettings::Fault().Flag("1"));
    const int unavailable = farm_.Add(MirrorSettings::Fault().Status(503));
    const int redirecting = farm_.Add(MirrorSettings::Fault().RedirectTo(farm_.HttpsUrl(full)));
    ASSERT_TRUE(farm_.Start()) << farm_.Error();

    EXPECT_EQ(FetchFromMirror(farm_.HttpUrl(wrongLength), Head()).length, 12345);
    // The advertised length is wrong, but ranged bodies are still the real bytes.
    EXPECT_TRUE(FetchFromMirror(farm_.HttpUrl(wrongLength), Range(0, 99)).body == Slice(0, 99));

    const MirrorReply unknownLength = FetchFromMirror(farm_.HttpsUrl(noLength), Head());
    EXPECT_EQ(unknownLength.code, CURLE_OK);
    EXPECT_EQ(unknownLength.length, -1);
    // With no Content-Length, a full GET ends when the server closes; the length reads -1 yet the
    // body is complete.
    const MirrorReply closedBody = FetchFromMirror(farm_.HttpUrl(noLength));
    EXPECT_EQ(closedBody.code, CURLE_OK);
    EXPECT_EQ(closedBody.length, -1);
    EXPECT_TRUE(closedBody.body == content_);

    // Only mirrors given a Flag answer differently. The 503 and redirecting mirrors still answer
    // the default flag, so status and redirect faults do not reach the flag URL.
    const std::vector<std::pair<int, std::string>> flags = {{full, "0"},
                                                            {fullFault, "0"},
                                                            {oneCharacter, "1"},
                                                            {unavailable, kHasCapacityFlag},
                                                            {redirecting, kHasCapacityFlag}};
    for (const auto& [mirror, answer] : flags) {
        EXPECT_EQ(FetchFromMirror(farm_.FlagUrl(mirror)).body, answer) << farm_.Host(mirror);
    }

    EXPECT_EQ(FetchFromMirror(farm_.HttpsUrl(unavailable), Head()).status, 503);
    EXPECT_EQ(FetchFromMirror(farm_.HttpUrl(unavailable), Range(0, 99)).status, 503);

    // Not followed, so the 302 and its Location are seen as they are.
    const MirrorReply redirect = FetchFromMirror(farm_.HttpUrl(redirecting), Head());
    EXPECT_EQ(redirect.status, 302);
    EXPECT_EQ(redirect.location, farm_.HttpsUrl(full));
    MirrorRequest followed = Range(500, 1499);
    followed.follow = true;
    // Following the redirect lands on the full mirror over HTTPS, whose log shows 1000 bytes for
    // 500 to 1499 inclusive.
    const MirrorReply moved = FetchFromMirror(farm_.HttpUrl(redirecting), followed);
    EXPECT_EQ(moved.status, 206);
    EXPECT_TRUE(moved.body == Slice(500, 1499));
    EXPECT_TRUE(farm_.HasRequest(full, "https GET /download/setup.exe bytes=500-1499 206 1000"));
}

TEST_F(MirrorAnswersTest, BodyFaultsStallCutResetCorruptOrIgnoreTheRange) {
    const int stalling = farm_.Add(MirrorSettings::Fault().StallAfter(1000));
    const int closing = farm_.Add(MirrorSettings::Fault().CloseAfter(1000));
    const int resetting = farm_.Add(MirrorSettings::Fault().ResetAfter(1000));
    const int ignoring = farm_.Add(MirrorSettings::Fault().IgnoreRange());
    const int corrupting = farm_.Add(MirrorSettings::Fault().Corrupt(100, 10).Corrupt(1048575, 2));
    ASSERT_TRUE(farm_.Start()) << farm_.Error();
    // The expected bytes: Corrupt(100, 10) covers 100 to 109, Corrupt(1048575, 2) covers 1048575
    // and 1048576, and each of those bytes is bitwise inverted.
    std::string corrupted = content_;
    for (std::size_t offset :
         {100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 1048575, 1048576}) {
        corrupted[offset] = static_cast<char>(~corrupted[offset]);
    }

    for (bool secure : {false, true}) {
        SCOPED_TRACE(secure ? "https" : "http");
        const auto url = [&](int mirror) {
            return secure ? farm_.HttpsUrl(mirror) : farm_.HttpUrl(mirror);
        };
        MirrorRequest brief = Range(0, 99999);
        // A 1 s limit so the stalled transfer ends with a timeout after receiving its first 1000
        // bytes.
        brief.timeoutSeconds = 1;
        const MirrorReply stalled = FetchFromMirror(url(stalling), brief);
        EXPECT_EQ(stalled.code, CURLE_OPERATION_TIMEDOUT);
        EXPECT_TRUE(stalled.body == Slice(0, 999)) << stalled.body.size();
        // Stalling leaves the advertised length alone, and a range of exactly 1000 bytes completes
        // because the stall only starts after them.
        EXPECT_EQ(FetchFromMirror(url(stalling), Head()).length,
                  static_cast<curl_off_t>(kFileSize));
        EXPECT_EQ(FetchFromMirror(url(stalling), Range(0, 999)).code, CURLE_OK);

        const MirrorReply cut = FetchFromMirror(url(closing), Range(0, 99999));
        // The server closes after 1000 bytes, which libcurl reports as a partial file.
        EXPECT_EQ(cut.code, CURLE_PARTIAL_FILE);
        EXPECT_TRUE(cut.body == Slice(0, 999)) << cut.body.size();
        const MirrorReply reset = FetchFromMirror(url(resetting), Range(0, 99999));
        EXPECT_EQ(reset.code, CURLE_RECV_ERROR);
        // After a reset the test accepts any prefix of the content up to 1000 bytes.
        EXPECT_TRUE(content_.compare(0, reset.body.size(), reset.body) == 0);
        EXPECT_LE(reset.body.size(), 1000u);

        const MirrorReply whole = FetchFromMirror(url(ignoring), Range(1000, 1999));
        // The Range header is ignored, so the answer is 200 with the whole file.
        EXPECT_EQ(whole.status, 200);
        EXPECT_TRUE(whole.body == content_);

        // 0 to 1048576 spans both corrupted sites, 1048577 bytes. The range starting at 105 begins
        // inside the first site, which shows corruption follows file offsets rather than response
        // offsets.
        EXPECT_TRUE(FetchFromMirror(url(corrupting), Range(0, 1048576)).body ==
                    corrupted.substr(0, 1048577));
        EXPECT_TRUE(FetchFromMirror(url(corrupting), Range(105, 2000000)).body ==
                    corrupted.substr(105, 2000000 - 105 + 1));
        EXPECT_TRUE(FetchFromMirror(url(corrupting)).body == corrupted);
    }
}

// Seconds a fetch took.
template <typename Fetch>
double SecondsOf(Fetch fetch) {
    // Wall time measured on steady_clock, which system clock changes do not affect.
    const auto start = std::chrono::steady_clock::now();
    fetch();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST_F(MirrorAnswersTest, FarMirrorsPayTheirRoundTripsTheRelaysRateAndItsPauses) {
    // A 200 ms delay, a 2e6 bytes/s relay and no loss pauses.
    const int far =
        farm_.Add(MirrorSettings::Good().FarAway(200).RelayRate(2000000).LossPauses(0, 0));
    // A 20 ms delay and loss pauses of 30 ms.
    const int stuttering = farm_.Add(MirrorSettings::Fault().FarAway(20).LossPauses(1, 30));
    ASSERT_TRUE(farm_.Start()) << farm_.Error();

    // A new connection: the handshake's round trip, then the request's.
    MirrorReply flag;
    // A new connection pays two round trips, so at least 2 * 0.2 = 0.4 s.
    EXPECT_GE(SecondsOf([&] { flag = FetchFromMirror(farm_.FlagUrl(far)); }), 2 * 0.2);
    EXPECT_EQ(flag.body, kHasCapacityFlag);
    // Held to 2 MB/s whatever its own server could send.
    MirrorReply whole;
    // 3145851 bytes at 2e6 bytes/s take about 1.57 s, so at least 1.5 s.
    EXPECT_GE(SecondsOf([&] { whole = FetchFromMirror(farm_.HttpsUrl(far)); }), 1.5);
    EXPECT_TRUE(whole.body == content_);
    // Every one of its at least 49 chunks of 64 KiB stops the connection for 30 ms.
    MirrorReply paused;
    // 3145851 bytes are 48 full chunks of 65536 plus 123 bytes, 49 chunks in all, so at least 49 *
    // 0.03 = 1.47 s.
    EXPECT_GE(SecondsOf([&] { paused = FetchFromMirror(farm_.HttpUrl(stuttering)); }), 49 * 0.03);
    EXPECT_TRUE(paused.body == content_);
    // The servers behind the relays see the scheme the client used.
    EXPECT_TRUE(
        farm_.HasRequest(far, "https GET /download/setup.exe - 200 " + std::to_string(kFileSize)));
    EXPECT_TRUE(farm_.HasRequest(
        stuttering, "http GET /download/setup.exe - 200 " + std::to_string(kFileSize)));
}

}  // namespace
}  // namespace norvik
