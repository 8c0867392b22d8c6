/*
 * Tests a farm of local mirror servers across its life: how a rate limit splits between
 * connections, stopping with connections still open, the report service, failing to start on a
 * taken address, and stopping once an owner process dies. Each test writes a pseudo-random file
 * into a temporary folder, builds a MirrorFarm around it, adds mirrors and calls Start before
 * probing anything. Host, HttpUrl and HttpsUrl give each mirror's address by index. The probes are
 * libcurl transfers, raw sockets and IsListening, which reads the kernel's TCP table.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <vector>

#include "platform/process/ProcessLauncher.h"
#include "telemetry/CrashReport.h"
#include "telemetry/InstallStatistics.h"
#include "telemetry/ServiceAddress.h"
#include "tests/farm/FarmProbe.h"
#include "tests/support/MirrorFarm.h"
#include "tests/support/ReportService.h"
#include "tests/support/TcpConnect.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/Waiting.h"

namespace norvik {
namespace {

using testing::ConnectTo;
using testing::IsListening;
using testing::MirrorFarm;
using testing::MirrorSettings;
using testing::TemporaryFolder;

// The two ports each mirror is checked on, plain HTTP and HTTPS; the stop test connects to both on
// every mirror.
constexpr int kPorts[] = {80, 443};

// libcurl write callback that only counts bytes into the curl_off_t behind total. Returning size *
// count tells libcurl that everything was taken; any other value would abort the transfer.
std::size_t CountBytes(char*, std::size_t size, std::size_t count, void* total) {
    *static_cast<curl_off_t*>(total) += static_cast<curl_off_t>(size * count);
    return size * count;
}

// True only when neither port 80 nor port 443 is in the listening state on host.
bool NothingListensOn(const std::string& host) {
    return !IsListening(host, 80) && !IsListening(host, 443);
}

TEST(FarmLifecycleTest, RateLimitIsSharedByAllConnectionsOfAMirror) {
    constexpr int kMirrors = 5;
    constexpr double kRate = 20e6;
    // 48 MiB is 50331648 bytes. At 20e6 bytes/s a mirror moves at most 40e6 bytes in the 2 s loop,
    // so the transfers are still running when the measurement ends.
    constexpr std::size_t kFileSize = 48 * 1048576;
    TemporaryFolder folder;
    testing::WritePseudoRandomFile(folder / "setup.exe", kFileSize);
    MirrorFarm farm(folder / "setup.exe");
    for (int mirror = 0; mirror < kMirrors; ++mirror) {
        farm.Add(MirrorSettings::Fault().RateLimit(static_cast<int64_t>(kRate)));
    }
    ASSERT_TRUE(farm.Start()) << farm.Error();

    // Two connections per mirror, one HTTP and one HTTPS, each on its own half of the file.
    const std::string caPath = MirrorFarm::CaPath();
    // Inclusive byte ranges "0-25165823" and "25165824-", so the two connections of one mirror
    // never ask for the same bytes.
    const std::string halves[] = {"0-" + std::to_string(kFileSize / 2 - 1),
                                  std::to_string(kFileSize / 2) + "-"};
    // One counter per mirror rather than per connection, so the checked rate is the sum of both of
    // its connections. The vector is not resized afterwards, which keeps the pointers handed to
    // libcurl valid.
    std::vector<curl_off_t> received(kMirrors, 0);
    std::vector<CURL*> transfers;
    CURLM* multi = curl_multi_init();
    for (int mirror = 0; mirror < kMirrors; ++mirror) {
        for (int half = 0; half < 2; ++half) {
            CURL* handle = curl_easy_init();
            const std::string url = half == 0 ? farm.HttpUrl(mirror) : farm.HttpsUrl(mirror);
            curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
            curl_easy_setopt(handle, CURLOPT_CAINFO, caPath.c_str());
            curl_easy_setopt(handle, CURLOPT_RANGE, halves[half].c_str());
            // Keeps libcurl from using signals, which matters because many transfers run in one
            // process.
            curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
            curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, CountBytes);
            curl_easy_setopt(handle, CURLOPT_WRITEDATA, &received[mirror]);
            curl_multi_add_handle(multi, handle);
            transfers.push_back(handle);
        }
    }
    const auto start = std::chrono::steady_clock::now();
    std::chrono::duration<double> elapsed{};
    int running = 1;
    // Stops after 2 s or when every transfer has ended, whichever comes first; elapsed then holds
    // the real duration used to compute the rates.
    while (running > 0 && elapsed.count() < 2.0) {
        curl_multi_perform(multi, &running);
        // Waits up to 50 ms for socket activity so the loop does not spin between perform calls.
        curl_multi_poll(multi, nullptr, 0, 50, nullptr);
        elapsed = std::chrono::steady_clock::now() - start;
    }
    // Each easy handle is removed from the multi handle before it is cleaned up, and the multi
    // handle is freed last.
    for (CURL* handle : transfers) {
        curl_multi_remove_handle(multi, handle);
        curl_easy_cleanup(handle);
    }
    curl_multi_cleanup(multi);

    for (int mirror = 0; mirror < kMirrors; ++mirror) {
        // For example, 40e6 bytes over 2.0 s gives 20e6 bytes/s, exactly the limit.
        const double rate = static_cast<double>(received[mirror]) / elapsed.count();
        std::printf("[ rate     ] mirror %s: %.1f MB/s over 2 connections (limit %.1f MB/s)\n",
                    farm.Host(mirror).c_str(), rate / 1e6, kRate / 1e6);
        // The upper bound is 25e6 bytes/s. If each connection had its own limit, the sum would
        // approach 40e6 and fail here.
        EXPECT_LT(rate, 1.25 * kRate);
        // The lower bound of 6e6 bytes/s only proves that both connections actually moved data.
        EXPECT_GT(rate, 0.3 * kRate);
    }
}

TEST(FarmLifecycleTest, StopEndsEveryMirrorEvenWithOpenConnections) {
    TemporaryFolder folder;
    testing::WritePseudoRandomFile(folder / "setup.exe", 65536);
    MirrorFarm farm(folder / "setup.exe");
    farm.Add(MirrorSettings::Good());
    // This mirror stops sending a body after its first 10 bytes, which leaves a response hanging
    // mid-transfer.
    farm.Add(MirrorSettings::Fault().StallAfter(10));
    ASSERT_TRUE(farm.Start()) << farm.Error();

    // Filled in the order mirror 0 port 80, mirror 0 port 443, mirror 1 port 80, mirror 1 port
    // 443.
    std::vector<int> connections;
    for (int mirror : {0, 1}) {
        for (int port : kPorts) {
            EXPECT_TRUE(IsListening(farm.Host(mirror), port));
            connections.push_back(ConnectTo(farm.Host(mirror), port));
            EXPECT_GE(connections.back(), 0);
        }
    }
    // Sent on connections[2], plain HTTP to the stalling mirror, so that connection is
    // mid-response when Stop runs. The other three stay idle.
    const std::string stalledRequest =
        "GET /download/setup.exe HTTP/1.1\r\nHost: x\r\nRange: bytes=0-999\r\n\r\n";
    EXPECT_EQ(write(connections[2], stalledRequest.data(), stalledRequest.size()),
              static_cast<ssize_t>(stalledRequest.size()));

    // Stop has to succeed and close the listeners even though all four client connections are
    // still open.
    EXPECT_TRUE(farm.Stop()) << farm.Error();
    for (int mirror : {0, 1}) {
        EXPECT_TRUE(NothingListensOn(farm.Host(mirror)));
        for (int port : kPorts) {
            // ConnectTo gives -1 when refused. A socket that does connect is closed so the failed
            // check does not leak it.
            const int refused = ConnectTo(farm.Host(mirror), port);
            EXPECT_EQ(refused, -1);
            if (refused >= 0) {
                close(refused);
            }
        }
    }
    // The client ends are closed only now, so they stayed open for the whole of Stop.
    for (int connection : connections) {
        close(connection);
    }
}

// The demo's statistics host: the farm's report service on an address of its own records the
// setup's statistics posts and crash uploads, sent by address over HTTPS with the test CA, and
// stops with the farm.
TEST(FarmLifecycleTest, ReportServiceRecordsStatisticsAndCrashPostsAndStopsWithTheFarm) {
    TemporaryFolder folder;
    testing::WritePseudoRandomFile(folder / "setup.exe", 1000);
    MirrorFarm farm(folder / "setup.exe");
    farm.Add(MirrorSettings::Good());
    // Only one mirror was added, so Host(1) is a free address and the report service gets an
    // address of its own.
    const std::string reportHost = farm.Host(1);
    // Must be set before Start for the service to be started with the farm.
    farm.RecordReports(reportHost);
    ASSERT_TRUE(farm.Start()) << farm.Error();
    EXPECT_TRUE(IsListening(reportHost, 443));
    // The report service listens only on HTTPS.
    EXPECT_FALSE(IsListening(reportHost, 80));

    // Points the statistics code at reportHost, so the URLs built below target the farm's service.
    UseStatisticsHost(reportHost);
    StatisticsCreation creation;
    creation.reportUrl = StatisticsServiceUrl(kStatisticsReportPath);
    creation.appId = "Norvik Zentaro Downloader";
    InstallStatistics statistics(creation);
    EXPECT_TRUE(statistics.SendStartReport());
    const std::string dump = testing::WritePseudoRandomFile(folder / "install.dmp", 3000);
    testing::WriteTextFile(folder / "install.log", "00:00:00 : Init Log OK.\n");
    EXPECT_TRUE(UploadCrashReport(StatisticsServiceUrl(kCrashReportPath), creation.appId,
                                  folder / "install.dmp", folder / "install.log", "run-1"));

    const std::vector<testing::CapturedRequest> reports = farm.Reports();
    // Exactly two captured requests, in order: the start report, then the crash upload.
    ASSERT_EQ(reports.size(), 2u);
    // rfind with position 0 only matches at the very start, so this checks that the request line
    // is a prefix of the head.
    EXPECT_EQ(reports[0].head.rfind("POST /api/install/online.php HTTP/1.1\r\n", 0), 0u);
    EXPECT_EQ(reports[0].Header("Host"), reportHost);
    EXPECT_NE(testing::FindPart(testing::MultipartParts(reports[0]), "json_data")
                  .content.find("\"install_status\":\"start\""),
              std::string::npos);
    EXPECT_EQ(reports[1].head.rfind("POST /api/install/index_crash.php HTTP/1.1\r\n", 0), 0u);
    const std::vector<testing::FormPart> crash = testing::MultipartParts(reports[1]);
    // The dump's bytes have to arrive unchanged; the log part's file name comes from the run id
    // "run-1".
    EXPECT_EQ(testing::FindPart(crash, "crash_dump").content, dump);
    EXPECT_EQ(testing::FindPart(crash, "crash_log").fileName, "run-1.log");

    EXPECT_TRUE(farm.Stop()) << farm.Error();
    EXPECT_FALSE(IsListening(reportHost, 443));
}

TEST(FarmLifecycleTest, StartFailsClearlyWhenAnAddressIsTakenAndStartsNothing) {
    TemporaryFolder folder;
    testing::WritePseudoRandomFile(folder / "setup.exe", 1000);
    MirrorFarm farm(folder / "setup.exe");
    farm.Add(MirrorSettings::Good());
    farm.Add(MirrorSettings::Fault());

    // Holds Host(1):443 before Start so that binding this one address fails.
    const int squatter = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int reuse = 1;
    // SO_REUSEADDR lets this bind succeed even if the port was just in use by an earlier test.
    setsockopt(squatter, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in taken{};
    taken.sin_family = AF_INET;
    taken.sin_port = htons(443);
    inet_pton(AF_INET, farm.Host(1).c_str(), &taken.sin_addr);
    ASSERT_EQ(bind(squatter, reinterpret_cast<sockaddr*>(&taken), sizeof taken), 0);
    ASSERT_EQ(listen(squatter, 1), 0);

    EXPECT_FALSE(farm.Start());
    // The error names the exact address and port that were taken.
    EXPECT_NE(farm.Error().find(farm.Host(1) + ":443 is taken"), std::string::npos) << farm.Error();
    // Start leaves nothing behind: mirror 0, which could have bound, is not listening, and mirror
    // 1's HTTP port was not opened either.
    EXPECT_TRUE(NothingListensOn(farm.Host(0)));
    EXPECT_FALSE(IsListening(farm.Host(1), 80));
    close(squatter);
}

TEST(FarmLifecycleTest, FarmStopsItselfWhenItsOwnerIsGone) {
    TemporaryFolder folder;
    testing::WritePseudoRandomFile(folder / "setup.exe", 1000);
    MirrorFarm farm(folder / "setup.exe");
    farm.Add(MirrorSettings::Good());
    const std::string host = farm.Host(0);

    // A sleeping child process that the farm watches as its owner.
    const pid_t owner = StartProgram("/bin/sleep", {"60"}, "");
    ASSERT_GT(owner, 0);
    // Start with a pid ties the farm's life to that process.
    ASSERT_TRUE(farm.Start(owner)) << farm.Error();
    EXPECT_TRUE(IsListening(host, 443));

    // SIGKILL gives the owner no chance to clean up, and WaitForExit reaps it so the pid really
    // disappears.
    kill(owner, SIGKILL);
    testing::WaitForExit(owner);
    // Polls every 50 ms for up to 10 s until neither port listens on host.
    EXPECT_TRUE(testing::WaitUntil([&host] { return NothingListensOn(host); },
                                   std::chrono::seconds(10), std::chrono::milliseconds(50)));
}

}  // namespace
}  // namespace norvik
