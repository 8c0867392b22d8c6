/*
 * Checks the two multipart form posts of the telemetry code against a local capture server.
 * PostStatisticsForm and UploadCrashForm should return 0 and hand back the server's body on
 * success, and libcurl's error code when nothing listens. The captured requests are inspected for
 * their request line, the multipart content type, the text parts and the file attachments. A last
 * case runs the crash upload against files in a desktop user's folder, where the dump path is a
 * link the user made.
 */
#include <gtest/gtest.h>

#include <curl/curl.h>

#include <unistd.h>

#include <string>
#include <vector>

#include "platform/files/FileAccess.h"
#include "platform/files/FileChecks.h"
#include "telemetry/ReportForms.h"
#include "tests/support/CaptureServer.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestDesktopUser.h"

namespace norvik {
namespace {

using testing::CapturedRequest;
using testing::CaptureServer;

// The request line is everything before the first CRLF of the captured head; if the head has none,
// find gives npos and substr keeps the whole head.
std::string RequestLine(const CapturedRequest& request) {
    return request.head.substr(0, request.head.find("\r\n"));
}

TEST(ReportFormsTest, ReportsGoOutAsMultipartFormsWithTheirParts) {
    testing::TemporaryFolder folder;
    // The explicit length of 9 keeps the embedded NUL byte, so the upload is checked to carry
    // binary content whole rather than stopping at the first zero.
    testing::WriteTextFile(folder / "install.dmp", std::string("MDMP\0dump", 9));
    // Content-Length 9 matches the 9-byte body {"c":0}\r\n, which both posts must return unchanged
    // in response.
    CaptureServer server(
        "HTTP/1.1 200 OK\r\nContent-Length: 9\r\nConnection: close\r\n\r\n{\"c\":0}\r\n");

    std::string response;
    EXPECT_EQ(
        PostStatisticsForm(server.Url("/api/install/online.php"), "{\"k\":\"v\"}", "7", response),
        0);
    EXPECT_EQ(response, "{\"c\":0}\r\n");
    // The same string is passed to UploadCrashForm; clearing it first makes the next check prove
    // that the crash upload filled it itself.
    response.clear();
    CrashForm crashForm;
    crashForm.jsonData = "{}";
    crashForm.appId = "7";
    crashForm.appVersion = "1.1.0.7";
    crashForm.dumpPath = folder / "install.dmp";
    // No file is ever written at this path, yet the upload must still return 0 and simply leave
    // the log part out.
    crashForm.logPath = folder / "install.log";
    EXPECT_EQ(UploadCrashForm(server.Url("/api/install/index_crash.php"), crashForm, response), 0);
    EXPECT_EQ(response, "{\"c\":0}\r\n");

    const std::vector<CapturedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    // Builds one text part as it appears in the body, ending with the CRLF that precedes the next
    // boundary.
    const auto part = [](const std::string& name, const std::string& value) {
        return "Content-Disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
    };
    EXPECT_EQ(RequestLine(requests[0]), "POST /api/install/online.php HTTP/1.1");
    // rfind with start position 0 acts as a starts-with test: it returns 0 only when the header
    // begins with the prefix.
    EXPECT_EQ(requests[0].Header("Content-Type").rfind("multipart/form-data; boundary=", 0), 0u);
    EXPECT_FALSE(requests[0].HasHeader("User-Agent"));
    EXPECT_NE(requests[0].body.find(part("json_data", "{\"k\":\"v\"}")), std::string::npos);
    EXPECT_NE(requests[0].body.find(part("app_id", "7")), std::string::npos);

    const std::string& crash = requests[1].body;
    EXPECT_EQ(RequestLine(requests[1]), "POST /api/install/index_crash.php HTTP/1.1");
    EXPECT_NE(crash.find(part("app_version", "1.1.0.7")), std::string::npos);
    EXPECT_NE(crash.find("name=\"crash_dump\"; filename=\"install.dmp\""), std::string::npos);
    // 15 bytes: the blank line that ends the part headers (4), the 9 dump bytes including the NUL,
    // and the CRLF (2) before the boundary.
    EXPECT_NE(crash.find(std::string("\r\n\r\nMDMP\0dump\r\n", 15)), std::string::npos);
    EXPECT_EQ(crash.find("crash_log"), std::string::npos);  // the log file does not exist
}

TEST(ReportFormsTest, RefusedConnectionGivesLibcurlsCode) {
    // A port reported free but with no listener, so the connection is refused.
    const int port = testing::FreeLoopbackPort();
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/api/install/online.php";
    std::string response;
    EXPECT_EQ(PostStatisticsForm(url, "{}", "7", response), CURLE_COULDNT_CONNECT);
}

// A crash report whose attachments lie in a folder of the desktop user's: root attaches only its
// own files and follows no link the user planted; the user's own process follows the user's link.
TEST(ReportFormsTest, CrashUploadAttachesOnlyTheProcesssOwnFilesAndNoLinks) {
    testing::TemporaryFolder folder;
    testing::TestDesktopUser user(folder.Path());
    ASSERT_TRUE(user.Ready());
    const std::string documents = user.Home() + "/Documents";
    // The folder is created inside the user's process, so it belongs to that user and not to the
    // test process.
    ASSERT_TRUE(user.AsUser([&] { return MakeFolderTree(documents) == 0; }));
    const std::string log = documents + "/install.log";
    {
        const OpenedFile file = OpenForWriting(log, WriteMode::Append);
        ASSERT_TRUE(file.fd.IsOpen());
        ASSERT_TRUE(WriteAll(file.fd.Get(), "00:00:01 : Exit app.\n", 21));
    }
    const std::string secret = user.SystemRootFolder() + "/etc/secret";
    testing::MakeGuardedFile(secret);
    const std::string dump = documents + "/install.dmp";
    // The dump path becomes a link, created as the user, that points at the guarded file outside
    // the user's home.
    ASSERT_TRUE(user.AsUser([&] { return symlink(secret.c_str(), dump.c_str()) == 0; }));
    CaptureServer server;

    CrashForm crash;
    crash.jsonData = "{}";
    crash.appId = "7";
    crash.appVersion = "1.1.0.7";
    crash.dumpPath = dump;
    crash.logPath = log;
    std::string response;
    EXPECT_EQ(UploadCrashForm(server.Url("/api/install/index_crash.php"), crash, response), 0);
    const std::vector<CapturedRequest> requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const std::string& body = requests[0].body;
    // The log was written by the test process itself, so it is expected in the body whether or not
    // the run is as root.
    EXPECT_NE(body.find("name=\"crash_log\"; filename=\"install.log\""), std::string::npos);
    EXPECT_NE(body.find("\r\n\r\n00:00:01 : Exit app.\n\r\n"), std::string::npos);
    // Not run as root, the setup sends what the user's own link leads to, as it always did.
    const bool linkFollowed = !testing::TestDesktopUser::RootRun();
    // The dump part's name and the linked file's text must both appear or both be absent,
    // depending only on whether the run is as root.
    EXPECT_EQ(body.find("crash_dump") != std::string::npos, linkFollowed);
    EXPECT_EQ(body.find("nobody else writes here") != std::string::npos, linkFollowed);
}

}  // namespace
}  // namespace norvik
