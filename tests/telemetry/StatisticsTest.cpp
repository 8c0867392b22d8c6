/*
 * Tests the install statistics reporting. The first cases cover text helpers for sizes, durations,
 * local time and mirror lists, the rule that accepts a service answer, and the retry loop.
 * InstallStatistics is then driven through its start and final reports, which are posted as a
 * multipart json_data part to a local report service and compared with fixture files or parsed
 * back. A FakeClock with a settable atomic second count fixes every time figure, and the
 * StatisticsTest fixture sets the locale, picks the 0x040C table and starts the service before
 * each test. Later cases point reports at broken or redirecting services and check that posts give
 * up within their limits and never move off HTTPS.
 */
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "telemetry/InstallStatistics.h"
#include "telemetry/ReportAnswer.h"
#include "telemetry/ReportJson.h"
#include "telemetry/ReportRetry.h"
#include "telemetry/ServiceAddress.h"
#include "tests/support/CaptureServer.h"
#include "tests/support/FakeSysfs.h"
#include "tests/support/ReportService.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "text/FormatSize.h"
#include "text/Localization.h"
#include "text/ReportTexts.h"

namespace norvik {
namespace {

using std::chrono::milliseconds;
using std::chrono::seconds;
using std::chrono::steady_clock;

// A report clock whose seconds the test sets directly; NowSeconds reads the atomic, so a value
// stored by the test is always read whole.
class FakeClock : public IReportClock {
  public:
    std::int64_t NowSeconds() const override { return now.load(); }
    // tm_year counts years from 1900 and tm_mon counts months from 0, so the value 2 appears as
    // month 03 in the formatted local time.
    std::tm LocalNow() const override {
        std::tm local{};
        local.tm_year = 2024 - 1900;
        local.tm_mon = 2;
        local.tm_mday = 5;
        local.tm_hour = 7;
        local.tm_min = 8;
        local.tm_sec = 9;
        return local;
    }
    // Starts at 100, so a record built without touching the clock is stamped at second 100.
    std::atomic<std::int64_t> now{100};
};

std::string Fixture(const std::string& name) {
    // NORVIK_TELEMETRY_FIXTURES is a macro naming the fixture folder; reports are compared with
    // these files byte for byte.
    return testing::ReadTextFile(std::string(NORVIK_TELEMETRY_FIXTURES) + "/" + name);
}

std::string JsonData(const testing::CapturedRequest& request) {
    return testing::FindPart(testing::MultipartParts(request), "json_data").content;
}

UrlCfg Mirror(const std::string& domain, bool valid, int pingTime) {
    UrlCfg mirror;
    mirror.url = "https://" + domain + "/download/a.exe";
    mirror.valid = valid;
    mirror.pingTime = pingTime;
    mirror.domain = domain;
    return mirror;
}

class StatisticsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // LANG is set while LC_ALL and LC_MESSAGES are unset, so no inherited locale variable can
        // override it.
        user_.Environment().Set("LANG", "de_DE.UTF-8");
        user_.Environment().Unset("LC_ALL");
        user_.Environment().Unset("LC_MESSAGES");
        // Chooses the 0x040C table with no product name before each test, so the report texts do
        // not depend on the machine's language.
        SetupLanguage(nullptr, 0x040C);
        // Every test of this fixture needs the running service; on failure its error is printed
        // and the test stops.
        ASSERT_TRUE(service_.Start()) << service_.Error();
    }

    // Adds a fake card eth0 under the user's system root. Only the fixture test calls this;
    // HostileTextsStillMakeValidJson leaves it out.
    void AddCard() {
        testing::AddInterface(user_.SystemRootFolder(), "eth0", 2, "a0:00:00:00:00:02", "0x1003",
                              "pci");
    }

    // The default uuid is 32 hex digits; HostileTextsStillMakeValidJson passes its own text here
    // instead.
    StatisticsCreation Creation(const std::string& uuid = "5A1B2C3D4E5F60718293A4B5C6D7E8F9") {
        StatisticsCreation creation;
        creation.reportUrl = service_.Url(kStatisticsReportPath);
        creation.uuid = uuid;
        creation.appId = "Norvik Zentaro Downloader";
        creation.option = "1234567890";
        // appVersion is supplied as a function that returns the string, not as the string itself.
        creation.appVersion = [] { return std::string("1.1.0.7"); };
        creation.systemIs64Bit = true;
        creation.installLogPath = user_.Documents() + "/Norvik Zentaro Downloader/Log/install.log";
        creation.logUrl = service_.Url(kStatisticsLogPath);
        return creation;
    }

    // The json_data of the last report the service received, parsed.
    nlohmann::json LastReport() {
        // A null json is returned when no request arrived, so the field comparisons that follow
        // fail instead of parse throwing on an empty string.
        const std::vector<testing::CapturedRequest> requests = service_.Requests();
        return requests.empty() ? nlohmann::json()
                                : nlohmann::json::parse(JsonData(requests.back()));
    }

    testing::TemporaryFolder folder_;
    testing::ScopedUserHome user_{folder_.Path()};
    testing::ReportService service_;
    // The same clock is shared with every InstallStatistics the test builds, so setting now here
    // moves that record's time.
    std::shared_ptr<FakeClock> clock_ = std::make_shared<FakeClock>();
};

TEST(ReportTextsTest, SizesDurationsAndLocalTime) {
    // Up to 1024 bytes the unit stays Byte; 1025 switches to KB and 1048577 (1024 × 1024 + 1) to
    // MB, each with two decimals. MB is the largest unit, so 5368709120 gives 5120.00MB.
    EXPECT_EQ(FormatSize(0), "0Byte");
    EXPECT_EQ(FormatSize(1024), "1024Byte");
    EXPECT_EQ(FormatSize(1025), "1.00KB");
    EXPECT_EQ(FormatSize(1048576), "1024.00KB");
    EXPECT_EQ(FormatSize(1048577), "1.00MB");
    EXPECT_EQ(FormatSize(5368709120), "5120.00MB");
    // 3725 s is 1 h 2 min 5 s. Hours do not wrap at 24, so 360000 s gives 100 hours, and a
    // negative duration gives an empty text.
    EXPECT_EQ(FormatDuration(3725), "01:02:05");
    EXPECT_EQ(FormatDuration(0), "00:00:00");
    EXPECT_EQ(FormatDuration(360000), "100:00:00");
    EXPECT_EQ(FormatDuration(-1), "");
    EXPECT_EQ(FormatLocalTime(FakeClock().LocalNow()), "2024-03-05_07:08:09");
}

TEST(ReportTextsTest, FallbackTextAndMirrorTexts) {
    // The fallback is fixed JSON with version 1016, followed by the four given values in this
    // order.
    EXPECT_EQ(FallbackReportText("u", "g", "a", "start"),
              "{\"version\":1016,\"user_id\":\"u\",\"uuid\":\"g\",\"app_id\":\"a\","
              "\"install_status\":\"start\"}");
    const std::vector<UrlInfoEntry> mirrors = {{"x", true, 7, "a.example"},
                                               {"y", false, 0, "100%.example"}};
    // valid true is written as invalid-1 and false as invalid-0, both in the text and in the JSON
    // array; the percent sign passes through as it is.
    EXPECT_EQ(
        MirrorInfoText(mirrors),
        "(domain-a.example,invalid-1,ping_time-7)(domain-100%.example,invalid-0,ping_time-0)");
    EXPECT_EQ(WriteReport(MirrorInfoArray(mirrors)),
              "[{\"invalid\":1,\"domain\":\"a.example\",\"ping_time\":7},"
              "{\"invalid\":0,\"domain\":\"100%.example\",\"ping_time\":0}]");
}

TEST(ReportAnswerTest, OnlyResultResTrueIsAccepted) {
    // Only a JSON object whose result member is an object with res set to boolean true is
    // accepted. Surrounding whitespace and extra members are allowed. A string or number res, a
    // top-level array, truncated JSON, plain text and the empty string are all refused.
    const std::pair<const char*, bool> cases[] = {
        {"{\"result\":{\"res\":true}}", true},
        {" {\"code\":0, \"result\": {\"msg\":\"ok\", \"res\": true}}\r\n", true},
        {"{\"result\":{\"res\":false}}", false},
        {"{\"result\":{\"res\":\"true\"}}", false},
        {"{\"result\":{\"res\":1}}", false},
        {"{\"result\":true}", false},
        {"{\"res\":true}", false},
        {"[{\"result\":{\"res\":true}}]", false},
        {"{\"result\":{\"res\":true}", false},
        {"OK", false},
        {"", false},
    };
    for (const auto& [answer, accepted] : cases) {
        EXPECT_EQ(IsAcceptedAnswer(answer), accepted) << answer;
    }
}

TEST(ReportRetryTest, StopsAtTheFirstSuccessAndPausesOnlyBetweenAttempts) {
    int calls = 0;
    const auto start = steady_clock::now();
    // Three calls with two 100 ms pauses between them take at least 200 ms. Since there is no
    // pause after the success, they take under 300 ms.
    EXPECT_TRUE(SendWithRetries([&] { return ++calls == 3; }, 10, milliseconds(100)));
    EXPECT_EQ(calls, 3);
    EXPECT_GE(steady_clock::now() - start, milliseconds(200));
    EXPECT_LT(steady_clock::now() - start, milliseconds(300));

    calls = 0;
    // The call never succeeds, so every one of kReportAttempts tries is made; the count of 10 pins
    // that constant.
    EXPECT_FALSE(SendWithRetries([&] { return ++calls < 0; }, kReportAttempts, milliseconds(1)));
    EXPECT_EQ(calls, 10);
}

TEST_F(StatisticsTest, ReportsMatchTheFixturesByteForByte) {
    AddCard();
    InstallStatistics record(Creation(), clock_);
    ASSERT_TRUE(record.SendStartReport());
    // The clock steps to 130, 131, 3856 and 3900 between calls, so each duration in the final
    // fixture is a fixed difference of these values.
    clock_->now = 130;
    record.MarkSetupStarted();
    clock_->now = 131;
    record.MarkDownloadStarted();
    record.SetDownloadProgress(42, 1048577, 524288, true);
    record.SetUrlInfo({Mirror("m1.example", true, 12), Mirror("m2.example", false, 0)},
                      {Mirror("m1.example", true, 12)});
    clock_->now = 3856;
    record.SetDownloadResult(false, 9, "DispatchFailError", 28, "https://m2.example/download/a.exe",
                             "https://m1.example/download/a.exe");
    // The same key is set twice; the fixture fixes which of the two values the final report
    // carries.
    record.SetExtra("close_app", "downloading_yes");
    record.SetExtra("close_app", "downloading_no");
    clock_->now = 3900;
    ASSERT_TRUE(record.SendFinalReport(CloseRecord{true, false, false, true, true, false}));

    const std::vector<testing::CapturedRequest> requests = service_.Requests();
    ASSERT_EQ(requests.size(), 2u);
    for (const testing::CapturedRequest& request : requests) {
        // Both reports go to the same path and carry the app id as a form part of its own.
        EXPECT_EQ(request.head.substr(0, request.head.find("\r\n")),
                  "POST /api/install/online.php HTTP/1.1");
        EXPECT_EQ(testing::FindPart(testing::MultipartParts(request), "app_id").content,
                  "Norvik Zentaro Downloader");
    }
    EXPECT_EQ(JsonData(requests[0]), Fixture("start_report.json"));
    EXPECT_EQ(JsonData(requests[1]), Fixture("final_report_download_fail.json"));
}

TEST_F(StatisticsTest, EachOutcomeGivesItsStatusAndTimes) {
    struct Case {
        const char* status;
        std::function<void(InstallStatistics&, FakeClock&)> drive;
        std::int64_t downloadSeconds;
        std::int64_t installSeconds;
    };
    // Marks setup, starts the download at 200 and ends it at 260, which gives download_second 60
    // in every case built on it.
    const auto downloaded = [](InstallStatistics& record, FakeClock& clock, bool succeeded) {
        record.MarkSetupStarted();
        clock.now = 200;
        record.MarkDownloadStarted();
        clock.now = 260;
        record.SetDownloadResult(succeeded, succeeded ? 0 : 9, "", 28, "fail", "repair");
    };
    // Adds an install that starts at 270 and ends at 290, so install_second is 20.
    const auto installed = [&](InstallStatistics& record, FakeClock& clock, bool succeeded) {
        downloaded(record, clock, true);
        clock.now = 270;
        record.MarkInstallStarted();
        clock.now = 290;
        record.SetInstallResult(succeeded, succeeded ? 0 : 5, succeeded ? "" : "OpenFileError",
                                succeeded);
    };
    const Case cases[] = {
        // Closed on the first page: the download "ends" at the report, 1000 − 0.
        {"cancel", [](InstallStatistics&, FakeClock&) {}, 1000, 0},
        // Closed during the download: it ends now.
        {"donwload_cancel",
         [](InstallStatistics& record, FakeClock& clock) {
             // The download starts at 200 and never ends, so at the report it lasts 1000 − 200 =
             // 800 seconds.
             record.MarkSetupStarted();
             clock.now = 200;
             record.MarkDownloadStarted();
         },
         800, 0},
        {"success", [&](auto& record, auto& clock) { installed(record, clock, true); }, 60, 20},
        // Closed during the install: it ends now.
        {"install_cancel",
         [&](InstallStatistics& record, FakeClock& clock) {
             // The download lasts 260 − 200 = 60. The install starts at 270 and is still open at
             // the report, giving 1000 − 270 = 730.
             downloaded(record, clock, true);
             clock.now = 270;
             record.MarkInstallStarted();
         },
         60, 730},
        {"install_fail", [&](auto& record, auto& clock) { installed(record, clock, false); }, 60,
         20},
        {"downLoad_fail", [&](auto& record, auto& clock) { downloaded(record, clock, false); }, 60,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        clock_->now = 100;
        // A fresh record is made for each case after the clock is reset to 100, so no state
        // carries over from the previous case.
        InstallStatistics record(Creation(), clock_);
        c.drive(record, *clock_);
        clock_->now = 1000;
        ASSERT_TRUE(record.SendFinalReport(CloseRecord{}));
        const nlohmann::json report = LastReport();
        EXPECT_EQ(report["install_status"], c.status);
        EXPECT_EQ(report["download_second"], c.downloadSeconds);
        EXPECT_EQ(report["install_second"], c.installSeconds);
        // Only a failed download adds curl_error, last_fail_link and repair_link. No case sets
        // mirror information, so neither mirror field may appear.
        EXPECT_EQ(report.contains("curl_error"), std::string(c.status) == "downLoad_fail");
        EXPECT_EQ(report.contains("last_fail_link"), std::string(c.status) == "downLoad_fail");
        EXPECT_EQ(report.contains("repair_link"), std::string(c.status) == "downLoad_fail");
        EXPECT_FALSE(report.contains("all_url_info"));
        EXPECT_FALSE(report.contains("used_url_info_str"));
        EXPECT_EQ(record.GetInstallStatus(), c.status);
    }
}

TEST_F(StatisticsTest, HostileTextsStillMakeValidJson) {
    // No network card: the user id is the uuid itself.
    const std::string hostile = std::string("q\"b\\s\x01\x1f\n\t") + "\xff\xfe" + "é中" + "\xe4";
    // The hostile text holds a quote, a backslash, control characters, a newline and a tab, two
    // invalid bytes, valid two- and three-byte characters and a truncated multi-byte sequence at
    // the end.
    InstallStatistics record(Creation(hostile), clock_);
    record.MarkSetupStarted();
    record.MarkDownloadStarted();
    record.SetDownloadResult(false, 9, hostile, 7, hostile, hostile);
    record.SetExtra(hostile, hostile);
    // The extra named version must not replace the report's own version field, which is checked to
    // stay 1016 below.
    record.SetExtra("version", "a report key is never replaced by an extra");
    ASSERT_TRUE(record.SendStartReport());
    ASSERT_TRUE(record.SendFinalReport(CloseRecord{}));

    // Characters that JSON can escape come back unchanged. Each invalid byte and the truncated
    // sequence becomes one three-byte replacement sequence, while the valid characters stay as
    // they are.
    const std::string cleaned =
        std::string("q\"b\\s\x01\x1f\n\t") + "\xef\xbf\xbd\xef\xbf\xbd" + "é中" + "\xef\xbf\xbd";
    for (const testing::CapturedRequest& request : service_.Requests()) {
        const nlohmann::json report =
            nlohmann::json::parse(JsonData(request), nullptr, /*allow_exceptions=*/false);
        ASSERT_FALSE(report.is_discarded()) << JsonData(request);
        EXPECT_EQ(report["user_id"], cleaned);
        EXPECT_EQ(report["uuid"], cleaned);
        EXPECT_EQ(report["version"], 1016);
    }
    const nlohmann::json final = LastReport();
    EXPECT_EQ(final["last_fail_link"], cleaned);
    EXPECT_EQ(final["download_last_error"], cleaned);
    // The hostile extra comes back cleaned both as the key and as the value.
    EXPECT_EQ(final[cleaned], cleaned);
}

// A listener whose connections the kernel accepts and nobody ever reads.
class DeafListener {
  public:
    // Binds to port 0 on loopback so the kernel picks a free port, then reads it back with
    // getsockname. The backlog of 16 lets connections complete in the kernel although accept is
    // never called.
    DeafListener() {
        fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        listen(fd_, 16);
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
        port_ = ntohs(address.sin_port);
    }
    ~DeafListener() { close(fd_); }
    std::string Url() const {
        // The URL is https, so the client waits for a TLS handshake that this listener never
        // answers.
        return "https://127.0.0.1:" + std::to_string(port_) + kStatisticsReportPath;
    }

  private:
    int fd_ = -1;
    int port_ = 0;
};

// Each broken service as a case of its own, so that CTest can run them side by side.
class BrokenServiceTest : public StatisticsTest,
                          public ::testing::WithParamInterface<const char*> {};

TEST_P(BrokenServiceTest, ReportIsTriedTenTimesThenDropped) {
    // Short stand-ins for the 20000 s and 15 s that a test cannot wait for.
    FormPostLimits limits = StatisticsPostLimits();
    // A total of 2 s and a connect limit of 1 s keep ten failing attempts short.
    limits.totalSeconds = 2;
    limits.connectSeconds = 1;
    const std::string answer = GetParam();
    testing::ReportService service;
    DeafListener deaf;  // takes the connection and never even finishes the handshake
    StatisticsCreation creation = Creation();
    // The deaf case uses the listener; every other parameter is an answer mode handed to a started
    // service.
    if (answer == "deaf") {
        creation.reportUrl = deaf.Url();
    } else {
        ASSERT_TRUE(service.Start()) << service.Error();
        service.Answer(answer);
        creation.reportUrl = service.Url(kStatisticsReportPath);
    }
    InstallStatistics record(creation, clock_, limits);
    const auto start = steady_clock::now();
    EXPECT_FALSE(SendWithRetries([&] { return record.SendFinalReport(CloseRecord{}); }));
    // The bound allows ten attempts of up to totalSeconds plus one second each, and nine pauses
    // between them.
    EXPECT_LT(steady_clock::now() - start,
              10 * seconds(limits.totalSeconds + 1) + 9 * kReportAttemptPause);
    if (answer != "deaf") {
        // Each attempt reached the service, so ten requests are recorded; the deaf listener
        // records nothing to count.
        EXPECT_EQ(service.WaitForRequests(10, seconds(2)).size(), 10u);
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, BrokenServiceTest,
                         ::testing::Values("refuse", "text", "error", "endless", "silent", "deaf"));

TEST_F(StatisticsTest, ASilentServiceIsLeftByTheStallLimitEvenWithoutATimeOut) {
    service_.Answer("silent");
    // Crash upload limits carry no total time-out (0), so only the 1 s stall limit can end a post
    // to the silent service. It ends with CURLE_OPERATION_TIMEDOUT well within 15 s.
    FormPostLimits limits = CrashUploadLimits();
    ASSERT_EQ(limits.totalSeconds, 0);
    limits.stallSeconds = 1;
    CrashForm crash;
    crash.jsonData = "{}";
    std::string answer;
    const auto start = steady_clock::now();
    EXPECT_EQ(UploadCrashForm(service_.Url(kCrashReportPath), crash, answer, limits),
              CURLE_OPERATION_TIMEDOUT);
    EXPECT_LT(steady_clock::now() - start, seconds(15));
}

TEST_F(StatisticsTest, PostsNeverFollowARedirectOffHttps) {
    testing::CaptureServer plain;
    // The service answers with a redirect to a plain-HTTP capture server.
    service_.Answer("redirect " + plain.Url(kStatisticsReportPath));
    InstallStatistics record(Creation(), clock_);
    // The statistics post fails on the redirect. The crash upload returns 0 with the redirect's
    // own body, moved. Neither follows the redirect, as the empty plain server and the two
    // requests at the service show.
    EXPECT_FALSE(record.SendStartReport());
    CrashForm crash;
    crash.jsonData = "{}";
    std::string answer;
    EXPECT_EQ(UploadCrashForm(service_.Url(kCrashReportPath), crash, answer), 0);
    EXPECT_EQ(answer, "moved");
    EXPECT_EQ(service_.Requests().size(), 2u);
    EXPECT_TRUE(plain.Requests().empty());
}

}  // namespace
}  // namespace norvik
