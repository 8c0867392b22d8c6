/*
 * Runs the crash probe as a child process and checks what its crash handler does. It checks the
 * multipart report sent to a local ReportService, the dump under the product's Documents folder,
 * and that lldb can read that dump. SetUp fixes an English locale and a fake network interface
 * under the test's system root, then starts the service. Crash spawns the probe with the service's
 * address, and EndOf waits for it and reports how it ended. The root-only tests at the end check
 * the dump's owner, mode and place when a desktop user controls the folders.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/process/ProgramOutput.h"
#include "telemetry/ServiceAddress.h"
#include "tests/support/FakeSysfs.h"
#include "tests/support/ReportService.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestDesktopUser.h"

namespace norvik {
namespace {

using std::chrono::seconds;

// This equals the probe's own run id, which names the report's files and fills the uuid in
// json_data.
constexpr char kProbeRunId[] = "00112233445566778899AABBCCDDEEFF";
// These are negative so they can never equal a signal number.
constexpr int kTimedOut = -2;
constexpr int kExited = -1;

// The signal that ended the program, kExited when it exited, kTimedOut when it had to be
// killed after `limit`.
int EndOf(pid_t pid, seconds limit) {
    // The child is polled with WNOHANG every 20 ms. Past the deadline it is killed and then
    // reaped, so no zombie remains.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return kTimedOut;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Any normal exit maps to kExited, whatever its exit code.
    return WIFSIGNALED(status) ? WTERMSIG(status) : kExited;
}

// Starts the crash probe with the test's whole environment (its system root, home and locale),
// which the setup's own launcher would not pass on.
pid_t SpawnProbe(const std::vector<std::string>& arguments) {
    // words owns the strings, so the char pointers in argv stay valid through posix_spawn. The
    // probe's path is argv[0].
    std::vector<std::string> words = {NORVIK_CRASH_PROBE};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid_t pid = -1;
    // Passing environ unchanged gives the child the HOME, system root and locale the fixture set.
    return posix_spawn(&pid, NORVIK_CRASH_PROBE, nullptr, nullptr, argv.data(), environ) == 0 ? pid
                                                                                              : -1;
}

// This is the expected app_version: a four-digit year followed by the two-digit month and day in
// local time.
std::string Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    std::snprintf(text, sizeof(text), "%d%02d%02d", local.tm_year + 1900, local.tm_mon + 1,
                  local.tm_mday);
    return text;
}

// The user_id is the fake interface's address with dashes, and the uuid is the run id the probe
// used.
std::string CrashJson(const std::string& uuid) {
    return "{\"version\":1016,\"user_id\":\"a0-00-00-00-00-02\",\"language\":\"German\",\"uuid\":"
           "\"" +
           uuid + "\",\"app_id\":\"Norvik Zentaro Downloader\",\"install_status\":\"crash\"}";
}

// Part names are listed in the order received, so comparisons also check the order.
std::vector<std::string> NamesOf(const std::vector<testing::FormPart>& parts) {
    std::vector<std::string> names;
    for (const testing::FormPart& part : parts) {
        names.push_back(part.name);
    }
    return names;
}

// The text must have exactly 32 uppercase hex digits with no dashes, the same form as kProbeRunId.
bool IsGuidText(const std::string& text) {
    return text.size() == 32 && text.find_first_not_of("0123456789ABCDEF") == std::string::npos;
}

class CrashReportTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // LC_ALL and LC_MESSAGES would override LANG, so they are removed.
        user_.Environment().Unset("LC_ALL");
        user_.Environment().Unset("LC_MESSAGES");
        user_.Environment().Set("LANG", "en_US.UTF-8");
        // The interface gives the report a known address to form user_id from.
        testing::AddInterface(user_.SystemRootFolder(), "eth0", 2, "a0:00:00:00:00:02", "0x1003",
                              "pci");
        ASSERT_TRUE(service_.Start()) << service_.Error();
    }

    // Runs the probe; how it ended (see EndOf).
    int Crash(const std::string& how, std::vector<std::string> options = {}) {
        // HOW and the crash URL go first, because the probe reads them as argv[1] and argv[2] and
        // looks for options only from argv[3].
        options.insert(options.begin(), {how, service_.Url(kCrashReportPath)});
        probe_ = SpawnProbe(options);
        // A failed spawn counts as kTimedOut, so the signal check fails.
        return probe_ > 0 ? EndOf(probe_, seconds(60)) : kTimedOut;
    }

    // The one request the service received, as form parts.
    std::vector<testing::FormPart> ReceivedForm() {
        const std::vector<testing::CapturedRequest> requests = service_.Requests();
        // Any count other than one fails the test, and the probe's log is shown to explain why.
        if (requests.size() != 1) {
            ADD_FAILURE() << requests.size() << " requests; the log:\n"
                          << testing::ReadTextFile(LogPath());
            return {};
        }
        // The head's first line is the request line, and it must name the crash endpoint.
        EXPECT_EQ(requests[0].head.substr(0, requests[0].head.find("\r\n")),
                  "POST /api/install/index_crash.php HTTP/1.1");
        return testing::MultipartParts(requests[0]);
    }

    // These paths sit in the Documents folder of the fixture's home, where the probe's crash
    // handler writes.
    std::string ProductFolder() const { return user_.Documents() + "/Norvik Zentaro Downloader"; }
    std::string DumpPath() const { return ProductFolder() + "/install.dmp"; }
    std::string LogPath() const { return ProductFolder() + "/Log/install.log"; }

    testing::TemporaryFolder folder_;
    testing::ScopedUserHome user_{folder_.Path()};
    testing::ReportService service_;
    pid_t probe_ = -1;
};

struct CrashKind {
    const char* how;
    int signal;
    const char* function;  // the crashing frame
};

// Named by its kind, so that the test's name stays the same from one listing to the next.
void PrintTo(const CrashKind& kind, std::ostream* out) {
    *out << kind.how;
}

// Each CrashKind instance runs the same full check with its own expected signal and crashing
// frame.
class CrashKindTest : public CrashReportTest, public ::testing::WithParamInterface<CrashKind> {};

TEST_P(CrashKindTest, DumpOpensInLldbAndTheServiceGetsEveryPart) {
    const CrashKind kind = GetParam();
    // The probe must end by the signal of its kind, not by the handler's own exit.
    ASSERT_EQ(Crash(kind.how), kind.signal);

    const std::vector<testing::FormPart> parts = ReceivedForm();
    // Both the set and the order of the form parts are fixed.
    EXPECT_EQ(NamesOf(parts), (std::vector<std::string>{"json_data", "app_id", "app_version",
                                                        "crash_dump", "crash_log"}));
    EXPECT_EQ(testing::FindPart(parts, "json_data").content, CrashJson(kProbeRunId));
    EXPECT_EQ(testing::FindPart(parts, "app_id").content, "Norvik Zentaro Downloader");
    EXPECT_EQ(testing::FindPart(parts, "app_version").content, Today());
    const testing::FormPart dump = testing::FindPart(parts, "crash_dump");
    EXPECT_EQ(dump.fileName, std::string(kProbeRunId) + ".dmp");
    // The uploaded dump equals the file left on disk byte for byte.
    EXPECT_EQ(dump.content, testing::ReadTextFile(DumpPath()));
    // "MDMP" is the minidump signature, so the dump is a minidump.
    EXPECT_EQ(dump.content.substr(0, 4), "MDMP");
    const testing::FormPart log = testing::FindPart(parts, "crash_log");
    EXPECT_EQ(log.fileName, std::string(kProbeRunId) + ".log");
    EXPECT_EQ(log.content, testing::ReadTextFile(LogPath()));
    // The handler's log line names the signal number, and it was written before the log was
    // uploaded.
    EXPECT_NE(log.content.find("CrashFilter : signal(" + std::to_string(kind.signal) + ")"),
              std::string::npos);

    ASSERT_EQ(access("/usr/bin/lldb", X_OK), 0) << "lldb is missing: tools/build.sh installs it";
    std::string output;
    RunProgramForOutput(
        "/usr/bin/lldb", {"--batch", "-c", DumpPath(), "-o", "thread list", "-o", "bt"}, "",
        [&output](const char* bytes, std::size_t count) { output.append(bytes, count); });
    const std::string signalName = kind.signal == SIGABRT ? "SIGABRT" : "SIGSEGV";
    // lldb marks the selected thread with "*". The crashing thread must be thread #1 and must be
    // the selected one.
    const std::size_t selected = output.find("* thread #1: tid = ");
    ASSERT_NE(selected, std::string::npos) << output;
    const std::string crashingLine =
        output.substr(selected, output.find('\n', selected) - selected);
    EXPECT_NE(crashingLine.find("stop reason = signal " + signalName), std::string::npos) << output;
    const bool onMainThread =
        crashingLine.find("tid = " + std::to_string(probe_) + ",") != std::string::npos;
    EXPECT_EQ(onMainThread, std::string(kind.how) != "second-thread") << output;
    // The probe's idle threads mean the dump must show at least a second thread.
    EXPECT_NE(output.find("thread #2: tid = "), std::string::npos) << output;
    const std::size_t backtrace = output.find("(lldb) bt");
    ASSERT_NE(backtrace, std::string::npos) << output;
    // The backtrace printed after "(lldb) bt" must reach the crashing function in the probe's
    // anonymous namespace.
    EXPECT_NE(output.find(std::string("norvik_crash_probe`(anonymous namespace)::") + kind.function,
                          backtrace),
              std::string::npos)
        << output;
}

INSTANTIATE_TEST_SUITE_P(Kinds, CrashKindTest,
                         ::testing::Values(CrashKind{"null-write", SIGSEGV, "CrashByNullWrite"},
                                           CrashKind{"abort", SIGABRT, "CrashByAbort"},
                                           CrashKind{"second-thread", SIGSEGV, "CrashInWorker"}),
                         [](const ::testing::TestParamInfo<CrashKind>& info) {
                             // Test names may hold only letters, digits and underscores, so
                             // "second-thread" becomes "secondthread".
                             std::string name = info.param.how;
                             name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
                             return name;
                         });

TEST_F(CrashReportTest, WithoutLogOrRunIdTheLogPartIsLeftOutAndAFreshGuidNamesTheFiles) {
    // With no log, the crash_log part is left out. With no run id, a fresh GUID names the dump and
    // fills json_data's uuid.
    ASSERT_EQ(Crash("null-write", {"--no-log", "--no-run-id"}), SIGSEGV);
    const std::vector<testing::FormPart> parts = ReceivedForm();
    EXPECT_EQ(NamesOf(parts),
              (std::vector<std::string>{"json_data", "app_id", "app_version", "crash_dump"}));
    const std::string fileName = testing::FindPart(parts, "crash_dump").fileName;
    const std::string uuid = fileName.substr(0, fileName.find('.'));
    // The GUID is the file name up to its first dot.
    EXPECT_TRUE(IsGuidText(uuid)) << fileName;
    EXPECT_NE(uuid, kProbeRunId);
    EXPECT_EQ(fileName, uuid + ".dmp");
    EXPECT_EQ(testing::FindPart(parts, "json_data").content, CrashJson(uuid));
}

TEST_F(CrashReportTest, ADumpThatCannotBeCreatedLeavesOnlyItsPartOut) {
    // A folder already at the dump's path stops the dump file from being created.
    testing::MakeFolders(DumpPath() + "/taken");  // a folder where the dump would go
    ASSERT_EQ(Crash("null-write"), SIGSEGV);
    EXPECT_EQ(NamesOf(ReceivedForm()),
              (std::vector<std::string>{"json_data", "app_id", "app_version", "crash_log"}));
    // The handler leaves what it found at the dump path untouched.
    EXPECT_TRUE(testing::PathExists(DumpPath() + "/taken"));
}

TEST_F(CrashReportTest, ACrashWhileReportingEndsTheProcess) {
    // The log callback faults a second time during reporting. The process dies by SIGSEGV with
    // nothing sent, yet the dump is already on disk.
    EXPECT_EQ(Crash("null-write", {"--crash-while-reporting"}), SIGSEGV);
    EXPECT_TRUE(service_.Requests().empty());
    EXPECT_TRUE(testing::PathExists(DumpPath()));
}

// The dump reads the start of every mapped file; one that faults there is passed over.
TEST_F(CrashReportTest, AMappedFileThatFaultsIsPassedOverAndTheReportStillGoes) {
    // The probe maps a file and cuts it to nothing, so reading that mapping faults. The dump must
    // still be whole and sent.
    ASSERT_EQ(Crash("null-write", {"--cut-mapping"}), SIGSEGV);
    const std::vector<testing::FormPart> parts = ReceivedForm();
    EXPECT_EQ(testing::FindPart(parts, "crash_dump").content.substr(0, 4), "MDMP");
    EXPECT_EQ(testing::FindPart(parts, "crash_dump").content, testing::ReadTextFile(DumpPath()));
}

TEST_F(CrashReportTest, ARemovedHandlerLeavesTheCrashToTheSystem) {
    // Once removed, the handler neither sends nor writes anything, and abort ends the probe with
    // SIGABRT.
    EXPECT_EQ(Crash("abort", {"--remove-before-crash"}), SIGABRT);
    EXPECT_TRUE(service_.Requests().empty());
    EXPECT_FALSE(testing::PathExists(DumpPath()));
}

// Root crashes with its places in a folder the desktop user controls: the dump, which holds what
// root held (its environment, a proxy's password), stays root's alone and is never handed to the
// user, and it never lands where a folder the user linked elsewhere leads.
TEST(CrashForDesktopUserTest, RootsDumpStaysRootsAloneAndNeverFollowsALinkedFolder) {
    // This test runs only as root, because only then can the probe run as root while a desktop
    // user owns the folders.
    if (!testing::TestDesktopUser::RootRun()) {
        GTEST_SKIP() << "the report service signs with root's test authority";
    }
    testing::TemporaryFolder folder;
    testing::TestDesktopUser user(folder.Path());
    ASSERT_TRUE(user.Ready());
    // HOME points at the desktop user, so root's probe places its product folder in the user's
    // Documents.
    user.Environment().Set("HOME", user.Home());
    testing::ReportService service;
    ASSERT_TRUE(service.Start()) << service.Error();
    const std::string productFolder = user.Home() + "/Documents/Norvik Zentaro Downloader";
    const std::string elsewhere = user.SystemRootFolder() + "/var/lib/elsewhere";
    testing::MakeFolders(elsewhere);
    // The user turns the product folder into a link to a folder elsewhere under the system root.
    ASSERT_TRUE(user.AsUser([&] {
        testing::MakeFolders(user.Home() + "/Documents");
        return symlink(elsewhere.c_str(), productFolder.c_str()) == 0;
    }));
    const auto crash = [&] {
        const pid_t probe = SpawnProbe({"null-write", service.Url(kCrashReportPath)});
        return probe > 0 ? EndOf(probe, seconds(60)) : kTimedOut;
    };
    ASSERT_EQ(crash(), SIGSEGV);
    // The handler must not follow that link when it writes the dump.
    EXPECT_FALSE(testing::PathExists(elsewhere + "/install.dmp"));

    // With the link gone, the handler creates the folder itself. Its dump must be a root-owned
    // regular file with mode 0600 that the user cannot open.
    ASSERT_EQ(unlink(productFolder.c_str()), 0);
    ASSERT_EQ(crash(), SIGSEGV);
    struct stat info {};
    ASSERT_EQ(lstat((productFolder + "/install.dmp").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_uid, 0u);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(
        user.AsUser([&] { return open((productFolder + "/install.dmp").c_str(), O_RDONLY) >= 0; }));
    const std::vector<testing::CapturedRequest> requests = service.Requests();
    // Both crashes send a report, and the second one, after the link was removed, carries a dump.
    ASSERT_EQ(requests.size(), 2u);
    const std::vector<testing::FormPart> parts = testing::MultipartParts(requests[1]);
    EXPECT_FALSE(testing::FindPart(parts, "crash_dump").content.empty());
}

// The root helper's dump, which holds what the helper held, goes to root's own folder under the
// system root, root's alone, and nothing of it reaches the desktop user's places.
TEST(CrashForDesktopUserTest, TheRootHelpersDumpStaysInRootsOwnFolder) {
    if (!testing::TestDesktopUser::RootRun()) {
        GTEST_SKIP() << "the report service signs with root's test authority";
    }
    testing::TemporaryFolder folder;
    testing::TestDesktopUser user(folder.Path());
    ASSERT_TRUE(user.Ready());
    user.Environment().Set("HOME", user.Home());
    testing::ReportService service;
    ASSERT_TRUE(service.Start()) << service.Error();
    // --as-root-helper selects RootHelperCrashHandlerSettings, and --no-log leaves the log closed.
    const pid_t probe =
        SpawnProbe({"null-write", service.Url(kCrashReportPath), "--as-root-helper", "--no-log"});
    ASSERT_EQ(probe > 0 ? EndOf(probe, seconds(60)) : kTimedOut, SIGSEGV);
    // The helper's crash folder sits under the system root, readable only by root (mode 0700).
    const std::string crashFolder = user.SystemRootFolder() + "/var/lib/norvik-setup/crash";
    struct stat info {};
    ASSERT_EQ(lstat(crashFolder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(lstat((crashFolder + "/install.dmp").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_uid, 0u);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // The helper's crash creates no product folder in the user's Documents.
    EXPECT_FALSE(testing::PathExists(user.Home() + "/Documents/Norvik Zentaro Downloader"));
}

}  // namespace
}  // namespace norvik
