// Whole install attempts of the install sequence, with no window: setup files made by the
// packaging tool and served by the mirror farm, a stand-in for the product's main program that
// records each run, the statistics service, and the web opener and desktop tools recorded.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "download/IcmpPinger.h"
#include "download/ManifestWriter.h"
#include "norvik/DeploymentSettings.h"
#include "package/SetupFileHeader.h"
#include "package/SevenZipConsole.h"
#include "platform/StatusCodes.h"
#include "platform/TextCodec.h"
#include "platform/process/RecordSocket.h"
#include "setup/ClientIds.h"
#include "setup/InstallSequence.h"
#include "setup/LocalMachineSteps.h"
#include "setup/MachineHelper.h"
#include "setup/MachineRecords.h"
#include "setup/ProductLaunch.h"
#include "setup/ProductVersion.h"
#include "setup/SetupFacts.h"
#include "system/CMyRegKey.h"
#include "system/IconRefresh.h"
#include "system/ProcessValues.h"
#include "system/ProductInfo.h"
#include "system/WebAddressOpener.h"
#include "telemetry/InstallStatistics.h"
#include "telemetry/ServiceAddress.h"
#include "tests/package/PackageTestSupport.h"
#include "tests/setup/ForkedHelper.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MirrorFarm.h"
#include "tests/support/ReportService.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestDesktopUser.h"
#include "tests/support/Waiting.h"
#include "tests/system/DesktopEntryChecks.h"
#include "tests/system/DesktopUserAccount.h"
#include "tests/system/StandInDesktopTools.h"
#include "text/Localization.h"
#include "tools/packager/SetupFileBuilder.h"

namespace norvik {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr char kProduct[] = "Norvik Zentaro Downloader";
constexpr char kUninstallKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Norvik Zentaro Downloader";
// The download counts no second with these: " /time:" is then left out of the first run.
constexpr InstallPacing kShortPauses{50ms, 50ms, 50ms, 20ms};
const testing::Bytes kUninstaller = {'#', '!', '/', 'b', 'i', 'n', '/', 's', 'h', '\n', 0, 7};

// What goes into a test package's product folder.
struct ProductFiles {
    std::string version = "1.2.0.0";
    std::string mode = "exit 7";  // what the stand-in main program does
    bool mainExecutable = true;
    std::string readme = "Norvik Zentaro Downloader\n";
    std::size_t dataSize = 300000;  // incompressible bytes in data/blocks.bin
    std::string language = "de";    // the one language file, lang/<language>.ini
    bool damagedArchive = false;    // bytes of the archive flipped, the manifest made after
};

// A setup file, its product folder and manifest, and the farm that serves it.
struct TestPackage {
    std::string product;
    std::string setupFile;
    std::string manifest;
    std::unique_ptr<testing::MirrorFarm> farm;
};

// What an install attempt told, as a window would hear it.
class RecordingObserver final : public IInstallObserver {
  public:
    void OnPhase(InstallPhase phase) override {
        std::lock_guard<std::mutex> lock(lock_);
        phases_.push_back(phase);
    }
    void OnDownloadPercent(int /*percent*/) override {}
    void OnInstallPermille(int permille) override { permille_ = permille; }
    void OnUnpackFailed() override { ++failureBoxes_; }
    void OnFinished(const InstallOutcome& outcome) override {
        std::lock_guard<std::mutex> lock(lock_);
        outcome_ = outcome;
        finished_ = true;
    }
    void OnFailed(InstallFailure failure) override {
        std::lock_guard<std::mutex> lock(lock_);
        failures_.push_back(failure);
    }
    void OnRetryOffered() override { ++retries_; }

    bool Finished() const { return finished_; }
    InstallOutcome Outcome() const {
        std::lock_guard<std::mutex> lock(lock_);
        return outcome_;
    }
    std::vector<InstallPhase> Phases() const {
        std::lock_guard<std::mutex> lock(lock_);
        return phases_;
    }
    std::vector<InstallFailure> Failures() const {
        std::lock_guard<std::mutex> lock(lock_);
        return failures_;
    }
    int FailureBoxes() const { return failureBoxes_; }
    int Retries() const { return retries_; }
    int Permille() const { return permille_; }

  private:
    mutable std::mutex lock_;
    std::vector<InstallPhase> phases_;
    std::vector<InstallFailure> failures_;
    InstallOutcome outcome_;
    std::atomic<bool> finished_{false};
    std::atomic<int> failureBoxes_{0};
    std::atomic<int> retries_{0};
    std::atomic<int> permille_{-1};
};

bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds limit = 90s) {
    return testing::WaitUntil(done, limit, 20ms);
}

// Whether every expected line (a message, or its start when it ends in "…") was logged, in
// this order.
::testing::AssertionResult LoggedInOrder(const std::vector<std::string>& messages,
                                         const std::vector<std::string>& expected) {
    auto next = messages.begin();
    for (const std::string& line : expected) {
        const bool prefix = line.size() >= 3 && line.compare(line.size() - 3, 3, "…") == 0;
        const std::string wanted = prefix ? line.substr(0, line.size() - 3) : line;
        next = std::find_if(next, messages.end(), [&](const std::string& message) {
            return prefix ? message.rfind(wanted, 0) == 0 : message == wanted;
        });
        if (next == messages.end()) {
            return ::testing::AssertionFailure() << "not logged in order: \"" << line << "\"";
        }
        ++next;
    }
    return ::testing::AssertionSuccess();
}

// Everything under folder but the excluded trees: type, mode, and content or link target.
std::map<std::string, std::string> Snapshot(const std::string& folder,
                                            const std::vector<std::string>& excluded) {
    std::map<std::string, std::string> entries;
    for (auto item = fs::recursive_directory_iterator(folder);
         item != fs::recursive_directory_iterator(); ++item) {
        const std::string path = item->path().string();
        bool skip = false;
        for (const std::string& tree : excluded) {
            skip = skip || path == tree || path.rfind(tree + "/", 0) == 0;
        }
        if (skip) {
            item.disable_recursion_pending();
            continue;
        }
        struct stat info {};
        lstat(path.c_str(), &info);
        std::string description = std::to_string(info.st_mode) + " ";
        if (item->is_symlink()) {
            description += fs::read_symlink(item->path()).string();
        } else if (item->is_regular_file()) {
            description += testing::ReadTextFile(path);
        }
        entries[path] = description;
    }
    return entries;
}

// The paths whose entry differs between two snapshots, or stands in only one of them.
std::vector<std::string> Changes(const std::map<std::string, std::string>& before,
                                 const std::map<std::string, std::string>& after) {
    std::vector<std::string> changed;
    for (const auto& [path, entry] : before) {
        const auto now = after.find(path);
        if (now == after.end() || now->second != entry) {
            changed.push_back(path);
        }
    }
    for (const auto& [path, entry] : after) {
        if (before.count(path) == 0) {
            changed.push_back(path);
        }
    }
    return changed;
}

class InstallTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (geteuid() != 0) {
            GTEST_SKIP() << "the mirrors listen on ports 80 and 443";
        }
        chmod(folder_.Path().c_str(), 0755);
        testing::MakeFolders(shared_);
        chmod(shared_.c_str(), 0777);
        testing::MakeFolders(temporaryFolder_);
        testing::MakeFolders(user_.Home() + "/Desktop");
        user_.Environment().Set("LC_ALL", "en_US.UTF-8");
        // The setup chooses its language before anything else; the shortcuts are named in it.
        SetupLanguage(L"Norvik Zentaro Downloader", 0);
        user_.Environment().Set("TMPDIR", temporaryFolder_);
        testing::WriteTextFile(shared_ + "/runs", "");
        chmod((shared_ + "/runs").c_str(), 0666);  // the launched product runs as the user
        testing::WriteTextFile(
            opener_,
            "#!/bin/sh\nprintf '%s|%s\\n' \"$(id -u)\" \"$@\" >> \"$(dirname \"$0\")/opened\"\n");
        chmod(opener_.c_str(), 0755);
        SetWebOpenerProgram(opener_);
        ASSERT_TRUE(service_.Start()) << service_.Error();
        StatisticsCreation creation;
        creation.reportUrl = service_.Url(kStatisticsReportPath);
        creation.appId = "Norvik Zentaro Downloader";
        statistics_ = std::make_unique<InstallStatistics>(creation);
    }
    void TearDown() override {
        // As the process does before it ends.
        WaitForIconRefreshes();
        SetWebOpenerProgram("/usr/bin/xdg-open");
    }

    // Makes the product folder (the stand-in as its main program), the setup file and its
    // manifest naming the mirrors of a farm of two, which is started.
    TestPackage MakeTestPackage(const std::string& name, const ProductFiles& files) {
        TestPackage package;
        const std::string base = folder_ / name;
        package.product = base + "/product";
        package.setupFile = base + "/NorvikSetup.exe";
        const std::string manifestPath = base + "/manifest.cfg";
        if (files.mainExecutable) {
            testing::MakeFolders(package.product);
            fs::copy_file(NORVIK_PRODUCT_STAND_IN,
                          package.product + "/Norvik Zentaro Downloader.exe");
        }
        testing::WriteTextFile(package.product + "/stand-in-mode", files.mode + "\n");
        testing::WriteTextFile(package.product + "/stand-in-record", shared_ + "/runs\n");
        testing::WriteTextFile(package.product + "/readme.txt", files.readme);
        testing::WritePseudoRandomFile(package.product + "/data/blocks.bin", files.dataSize);
        testing::WriteTextFile(package.product + "/lang/" + files.language + ".ini",
                               "[texts]\nlanguage=" + files.language + "\n");
        testing::WriteBytes(base + "/uninstaller", kUninstaller);

        package.farm = std::make_unique<testing::MirrorFarm>(package.setupFile);
        package.farm->Add(testing::MirrorSettings::Good());
        package.farm->Add(testing::MirrorSettings::Good());
        const std::vector<std::string> mirrors = {package.farm->HttpsUrl(0),
                                                  package.farm->HttpUrl(1)};
        PackageDescription description;
        description.productFolder = package.product;
        description.uninstallerFile = base + "/uninstaller";
        description.outputFile = package.setupFile;
        description.folderName = kProduct;
        description.displayName = kProduct;
        description.version = files.version;
        description.productName = kProduct;
        description.releaseDate = "2024-05-06";
        description.webUrl = std::string(kWebsiteUrl) + "/zentaro-downloader";
        description.publisher = "Halvane Inc.";
        description.manifestFile = manifestPath;
        description.mirrorUrls = mirrors;
        std::string error;
        EXPECT_TRUE(BuildSetupFile(description, error)) << error;
        if (files.damagedArchive) {
            testing::Bytes bytes = testing::ReadBytes(package.setupFile);
            const SetupFileHeader header = testing::ReadPackageHeader(package.setupFile);
            for (int i = 0; i < 64; ++i) {
                bytes[header.archiveOffset + header.archiveSize / 2 + i] ^= 0xff;
            }
            testing::WriteBytes(package.setupFile, bytes);
            EXPECT_TRUE(
                WriteDownloadManifest(ToWide(package.setupFile), mirrors, ToWide(manifestPath)));
        }
        package.manifest = testing::ReadTextFile(manifestPath);
        return package;
    }

    // What the window asks of an attempt: the profile's product and the program folder, made as
    // the checks before an install make it, both option boxes ticked, the run's statistics
    // record.
    InstallRequest Request(const std::string& programFolder) {
        testing::MakeFolders(programFolder);
        const ProductInfoHolder profile = GetProductInfo();
        const SetupFacts facts = ReadSetupFacts(profile, true);
        InstallRequest request;
        request.packageBaseName = profile->GetPackageBaseName();
        request.versionText = ProductVersion().Text();
        request.manifestUrl = profile->GetConfigUrl();
        request.programFolder = ToWide(programFolder);
        request.optionFlags = 3;
        request.productRecord = facts.productRecord;
        request.sourceTag = facts.sourceTag;
        request.statistics = statistics_.get();
        return request;
    }
    InstallRequest Request() { return Request(ProgramFolder()); }

    // The package's manifest, the processes of the test's own folder, the downloader, and short
    // pauses unless the test asks for the real ones.
    // The machine steps read the same manifest, as this program's own.
    MachineStepSources StepSourcesOf(const TestPackage& package) const {
        const std::string manifest = package.manifest;
        const std::string ours = folder_.Path() + "/";
        return {[manifest](bool, std::string& text) {
                    text = manifest;
                    return true;
                },
                [ours] {
                    std::vector<RunningProcess> processes;
                    for (const RunningProcess& process : ListRunningProcesses()) {
                        if (process.imagePath.rfind(ours, 0) == 0) {
                            processes.push_back(process);
                        }
                    }
                    return processes;
                }};
    }
    InstallSources SourcesOf(const TestPackage& package) const {
        InstallSources sources = EmbeddedInstallSources();
        const MachineStepSources steps = StepSourcesOf(package);
        sources.readManifest = steps.readManifest;
        sources.machineSteps = MakeLocalMachineSteps(steps);
        return sources;
    }
    std::unique_ptr<InstallSequence> MakeSequence(const TestPackage& package,
                                                  const InstallPacing& pacing = kShortPauses) {
        return std::make_unique<InstallSequence>(observer_, SourcesOf(package), pacing);
    }
    // The same, with the machine steps asked of a root helper in a child process.
    std::unique_ptr<InstallSequence> MakeSequenceThroughHelper(
        const TestPackage& package, const InstallPacing& pacing = kShortPauses) {
        helper_ = std::make_unique<testing::ForkedHelper>(StepSourcesOf(package));
        InstallSources sources = SourcesOf(package);
        sources.machineSteps = helper_->Client();
        return std::make_unique<InstallSequence>(observer_, sources, pacing);
    }

    // The final report of the run, as the window sends it when it closes.
    nlohmann::json FinalReport() {
        EXPECT_TRUE(statistics_->SendFinalReport(CloseRecord{}));
        return ReceivedReport();
    }
    // The report the service took, in the process that runs it.
    nlohmann::json ReceivedReport() {
        for (const testing::CapturedRequest& request : service_.WaitForRequests(1, 10s)) {
            nlohmann::json report = nlohmann::json::parse(
                testing::FindPart(testing::MultipartParts(request), "json_data").content, nullptr,
                false);
            if (report.is_object()) {
                return report;
            }
        }
        return nlohmann::json();
    }

    std::string ProgramFolder() const {
        return user_.SystemRootFolder() + "/opt/Norvik/Norvik Zentaro Downloader";
    }
    std::string DownloadTarget() const {
        return user_.Home() +
               "/Downloads/Norvik Zentaro Downloader/NorvikZentaroDownloader_x86(1.1.0.7 ).exe";
    }
    // The product's runs the stand-in recorded: "uid|argument|…".
    std::vector<std::string> Runs() const {
        std::vector<std::string> runs;
        std::istringstream lines(testing::ReadTextFile(shared_ + "/runs"));
        for (std::string line; std::getline(lines, line);) {
            runs.push_back(line);
        }
        return runs;
    }
    // The addresses the web opener was given: "uid|address" each.
    std::string Opened() const {
        const std::string opened = shared_ + "/opened";
        return testing::PathExists(opened) ? testing::ReadTextFile(opened) : std::string();
    }
    // The file that holds the uninstall key's values in the key store.
    std::string UninstallKeyValuesFile() const {
        return user_.SystemRootFolder() +
               "/var/lib/norvik-setup/registry/SOFTWARE/Microsoft/Windows/CurrentVersion/"
               "Uninstall/Norvik Zentaro Downloader/.values";
    }
    static std::string UninstallValue(const std::string& name) {
        CMyRegKey key;
        std::string value;
        key.Create(HKEY_LOCAL_MACHINE, kUninstallKey);
        key.QueryValueString(name, value);
        return value;
    }
    std::vector<std::string> DesktopEntries() const {
        std::vector<std::string> entries;
        for (const auto& item : fs::recursive_directory_iterator(folder_.Path())) {
            if (item.path().extension() == ".desktop") {
                entries.push_back(item.path().string());
            }
        }
        return entries;
    }
    testing::TemporaryFolder folder_;
    testing::ScopedUserHome user_{folder_ / "root"};
    testing::LogCapture log_;
    testing::ReportService service_;
    testing::StandInDesktopTools tools_{folder_ / "tools"};
    const std::string shared_ = folder_ / "shared";  // any user may write here
    const std::string temporaryFolder_ = folder_ / "tmp";
    const std::string opener_ = shared_ + "/opener";
    RecordingObserver observer_;
    std::unique_ptr<InstallStatistics> statistics_;  // posts to service_
    std::unique_ptr<testing::ForkedHelper> helper_;
};

// The window side, a child of the test that gave up root for the desktop user for good, installs
// a package from the mirror farm while a root helper does the machine-wide steps: files,
// uninstaller, uninstall key, desktop entries, finish page, the product's first run as root and
// reports, the helper's log lines in their places; the finished page's launch then starts the
// product as the desktop user, a plain child of the window side.
TEST_F(InstallTest, WindowSideAsTheDesktopUserInstallsThroughTheRootHelperAndLaunches) {
    testing::DesktopUserAccount desktopUser(user_.Home());
    ASSERT_TRUE(desktopUser.Made());
    for (const std::string& folder : {user_.Home(), user_.Home() + "/Desktop"}) {
        ASSERT_EQ(chown(folder.c_str(), desktopUser.Uid(), desktopUser.Gid()), 0);
    }
    const TestPackage package = MakeTestPackage("v1", ProductFiles{});
    ASSERT_TRUE(package.farm->Start()) << package.farm->Error();
    std::unique_ptr<InstallSequence> sequence = MakeSequenceThroughHelper(package, InstallPacing{});
    const InstallRequest request = Request();
    const std::string program = ProgramFolder();
    const std::string target = DownloadTarget();
    // Root's ping socket goes with the window side, as a split gives it.
    const UniqueFd ping(socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP));
    // Whatever the window side finds wrong shows in its own output; the test sees its verdict.
    ASSERT_TRUE(testing::RunAsAccount(desktopUser.Uid(), desktopUser.Gid(), [&] {
        IcmpPinger::KeepRawSocket(ping.Get());
        sequence->DoInstall(request);
        EXPECT_TRUE(observer_.Finished());
        EXPECT_EQ(observer_.Phases(),
                  (std::vector<InstallPhase>{InstallPhase::Downloading, InstallPhase::Downloaded,
                                             InstallPhase::Installing, InstallPhase::Unpacking,
                                             InstallPhase::Unpacked, InstallPhase::Waiting,
                                             InstallPhase::Done}));
        EXPECT_EQ(observer_.Permille(), 1000);
        EXPECT_EQ(observer_.FailureBoxes(), 0);
        EXPECT_EQ(observer_.Outcome().programFolder, ToWide(program));
        LaunchInstalledProduct(observer_.Outcome());

        const InstallResults results = sequence->Results();
        const std::string installId = results.installId;
        const int seconds = results.downloadSeconds;
        EXPECT_TRUE(results.downloadOk);
        EXPECT_TRUE(results.unpackOk);
        EXPECT_GE(seconds, 1);
        EXPECT_TRUE(WaitFor([this] { return Runs().size() == 2; }, 5s)) << "the launched run";
        const std::vector<std::string> runs = Runs();
        EXPECT_EQ(runs.at(0), "0|/install|/add_plan|/ID:" + installId +
                                  "|/new|/time:" + std::to_string(seconds));
        EXPECT_EQ(installId.find_first_not_of("0123456789abcdef"), std::string::npos);
        EXPECT_EQ(installId.size(), 32u);
        EXPECT_EQ(runs.at(1), desktopUser.UidText() + "|--installmode");

        EXPECT_EQ(Opened(), desktopUser.UidText() + "|" +
                                AppendClientIds(std::string(kWebsiteUrl) +
                                                "/?install=downloader&source=" + request.sourceTag +
                                                "&status=install_complete&v=1.2.0.0") +
                                "\n");
        EXPECT_TRUE(statistics_->SendFinalReport(CloseRecord{}));

        EXPECT_TRUE(LoggedInOrder(
            log_.Messages(),
            {"Url : http://" + std::string(kDownloadHost) + "/setup/downloader_norvik/…",
             "Download Finish Result : succeed(5).\n",
             "Begin install...\n",
             "Do Install File : " + target,
             "Install Path : " + program,
             "Begin IsNewInstall : bHasOldVersion (0)\n",
             "Begin depack file.\n",
             "Begin delete file.(" + program + ")",
             "End delete file.",
             "Begin unpack file.\n",
             "Write uninstall file.\n",
             "Install File Result 0",
             "Create Icons for x86",
             "Create DESKTOP Icons Finish.",
             "Create START_MENU Icons Finish.",
             "Create COMMON_MENU Icons Finish.",
             "Refresh Icons Finish.",
             "ShowFinishWebPage bHasOldVersion(0), bNewFlag(1), g_updateOldVersion(0)",
             "New flag : New New New, OldVersion : FALSE",
             "ShowFinishWebPage : bNewFlag.\n",
             "New : 1, Has old version : 0, MiniMode : 0\n",
             "Run MainExe.exe /install",
             "Run Install Params: /install /add_plan /ID:" + installId +
                 " /new  /time:" + std::to_string(seconds) + " .\n",
             "Run main exe install : ExitCode(7), nWaitCount(…",
             "UpdateCtrlStatus(AfterInstall)",
             "Write Setup Cfg Flag : 3, root(Norvik Zentaro Downloader), key(cfg_flag).\n",
             "Finish(AfterInstall)",
             "Run Qix!!! " + program + "/Norvik Zentaro Downloader.exe"}));
        sequence.reset();  // its threads end before the window side does
        return !::testing::Test::HasFailure();
    }));
    const nlohmann::json report = ReceivedReport();
    EXPECT_EQ(report.value("install_status", ""), "success");
    EXPECT_EQ(report.value("show_thankyou", ""), "true");

    EXPECT_TRUE(testing::SameFiles(package.product, program));
    EXPECT_EQ(testing::ReadBytes(program + "/uninstall.exe"), kUninstaller);
    const testing::Bytes setupFile = testing::ReadBytes(package.setupFile);
    const auto header = setupFile.begin() + testing::HeaderOffsetOf(setupFile);
    EXPECT_EQ(testing::ReadBytes(program + "/uninstall.exe.bin"),
              testing::Bytes(header, header + kSetupFileHeaderSize));
    EXPECT_EQ(testing::ReadBytes(target), setupFile);
    EXPECT_EQ(testing::OwnerOf(target), static_cast<long>(desktopUser.Uid()));

    EXPECT_EQ(UninstallValue("InstallLocation"), program);
    EXPECT_EQ(UninstallValue("DisplayName"), "Norvik Zentaro Downloader (2024-05-06)");
    EXPECT_EQ(UninstallValue("DisplayVersion"), "1.2.0.0");
    EXPECT_EQ(UninstallValue("UninstallString"), "\"" + program + "/uninstall.exe\"");
    CMyRegKey key;
    key.Create(HKEY_LOCAL_MACHINE, kUninstallKey);
    std::int32_t flags = 0;
    EXPECT_EQ(key.QueryValueDwordChecked("cfg_flag", flags), ERROR_SUCCESS);
    EXPECT_EQ(flags, 3);

    const std::vector<std::string> entries = DesktopEntries();
    EXPECT_EQ(entries.size(), 7u) << "the desktop's, and three in each applications folder";
    for (const std::string& entry : entries) {
        EXPECT_EQ(testing::DesktopFileProblems(entry), "") << entry;
        const bool allUsers = entry.rfind(user_.SystemRootFolder(), 0) == 0;
        EXPECT_EQ(testing::OwnerOf(entry), allUsers ? 0L : static_cast<long>(desktopUser.Uid()))
            << entry;
    }
}

// Every mirror down: the retry is offered, still in the download phase; an attempt once the
// mirrors are back installs.
TEST_F(InstallTest, FailedDownloadShowsRetryAndTryAgainInstallsOnceTheMirrorsAreBack) {
    const TestPackage package = MakeTestPackage("v1", ProductFiles{});
    const std::unique_ptr<InstallSequence> sequence = MakeSequence(package);
    const InstallRequest request = Request();
    sequence->DoInstall(request);
    EXPECT_EQ(observer_.Retries(), 1);
    EXPECT_FALSE(observer_.Finished());
    EXPECT_FALSE(sequence->Results().downloadOk);
    EXPECT_EQ(observer_.Phases(),
              (std::vector<InstallPhase>{InstallPhase::Downloading, InstallPhase::DownloadEnded}));
    ASSERT_TRUE(package.farm->Start()) << package.farm->Error();
    sequence->DoInstall(request);
    ASSERT_TRUE(observer_.Finished());
    EXPECT_EQ(log_.Count("Download Failed. Show retry.\n"), 1);
    EXPECT_TRUE(LoggedInOrder(
        log_.Messages(), {"Download Finish Result : failed(4).\n", "Download Failed. Show retry.\n",
                          "Download Finish Result : succeed(5).\n"}));
    EXPECT_TRUE(testing::SameFiles(package.product, ProgramFolder()));
    EXPECT_EQ(Runs().size(), 1u);
}

// No 7-Zip that can run: one line says so, nothing is asked of the mirrors, and the attempt ends
// on the retry page as a failed download does; "Try Again" looks again and finds the one the
// person has installed meanwhile.
TEST_F(InstallTest, NoSevenZipThatRunsEndsTheAttemptBeforeAnyDownload) {
    const TestPackage package = MakeTestPackage("v1", ProductFiles{});
    ASSERT_TRUE(package.farm->Start()) << package.farm->Error();
    const std::string notAProgram = "not a program";
    const std::string installedLater = folder_ / "later/7zz";
    SevenZipSources nothingRuns;
    nothingRuns.image = reinterpret_cast<const unsigned char*>(notAProgram.data());
    nothingRuns.imageSize = notAProgram.size();
    nothingRuns.machinePrograms = {installedLater};
    UseSevenZipSources(nothingRuns);
    struct RestoreSources {
        ~RestoreSources() { UseSevenZipSources(BuiltInSevenZipSources()); }
    } restore;
    const std::unique_ptr<InstallSequence> sequence = MakeSequence(package);
    const InstallRequest request = Request();
    sequence->DoInstall(request);
    EXPECT_EQ(observer_.Retries(), 1);
    EXPECT_FALSE(testing::PathExists(DownloadTarget()));
    EXPECT_TRUE(package.farm->Requests(0).empty());
    EXPECT_TRUE(package.farm->Requests(1).empty());
    testing::MakeFolders(folder_ / "later");
    ASSERT_EQ(symlink(FindSevenZipProgram().c_str(), installedLater.c_str()), 0);
    sequence->DoInstall(request);
    ASSERT_TRUE(observer_.Finished());
    EXPECT_TRUE(testing::SameFiles(package.product, ProgramFolder()));
    const std::vector<std::string> messages = log_.Messages();
    EXPECT_TRUE(LoggedInOrder(
        messages, {"7-Zip : none can run here: the setup's own copy cannot (it does not start), "
                   "and the machine has no 7zz or 7z that runs.\n",
                   "Download Failed. Show retry.\n",
                   "7-Zip : the setup's own copy cannot run (it does not start); using " +
                       installedLater + ".\n",
                   "Download Finish Result : succeed(5).\n"}));
    const auto retry =
        std::find(messages.begin(), messages.end(), "Download Failed. Show retry.\n");
    EXPECT_TRUE(std::none_of(messages.begin(), retry, [](const std::string& message) {
        return message.rfind("Download_", 0) == 0 || message.rfind("Url : ", 0) == 0;
    }));
}

// The setup file already whole in the Downloads folder: nothing is transferred, the download
// counts one second, and the product hears so.
TEST_F(InstallTest, SetupFileAlreadyDownloadedCountsOneSecond) {
    const TestPackage package = MakeTestPackage("v1", ProductFiles{});
    testing::MakeFolders(user_.Home() + "/Downloads/Norvik Zentaro Downloader");
    fs::copy_file(package.setupFile, DownloadTarget());
    const std::unique_ptr<InstallSequence> sequence = MakeSequence(package);
    sequence->DoInstall(Request());
    EXPECT_TRUE(observer_.Finished());
    EXPECT_EQ(sequence->Results().downloadSeconds, 1);
    ASSERT_EQ(Runs().size(), 1u);
    EXPECT_NE(Runs()[0].find("|/time:1"), std::string::npos) << Runs()[0];
    EXPECT_TRUE(testing::SameFiles(package.product, ProgramFolder()));
}

// An archive that cannot be unpacked although every digest matches: the failure box, the
// finished page without its button, and nothing of what follows a good unpack.
TEST_F(InstallTest, DamagedArchiveFailsTheInstallAndRegistersNothing) {
    ProductFiles files;
    files.damagedArchive = true;
    const TestPackage package = MakeTestPackage("damaged", files);
    ASSERT_TRUE(package.farm->Start()) << package.farm->Error();
    const std::unique_ptr<InstallSequence> sequence = MakeSequence(package);
    sequence->DoInstall(Request());
    EXPECT_FALSE(observer_.Finished());
    EXPECT_EQ(observer_.FailureBoxes(), 1);
    EXPECT_EQ(observer_.Failures(), std::vector<InstallFailure>{InstallFailure::UnpackFailed});
    EXPECT_TRUE(sequence->Results().downloadOk);
    EXPECT_FALSE(sequence->Results().unpackOk);
    EXPECT_TRUE(DesktopEntries().empty());
    EXPECT_EQ(UninstallValue("DisplayName"), "");
    EXPECT_EQ(Opened(), "");
    EXPECT_TRUE(Runs().empty());
    EXPECT_TRUE(log_.Has("Install File FAILED error code = 80004005, last error = 10008.\n"));
    EXPECT_EQ(FinalReport().value("install_status", ""), "install_fail");
}

// A package without the main program still registers and finishes.
TEST_F(InstallTest, MissingMainExecutableIsLoggedAndTheInstallFinishes) {
    ProductFiles files;
    files.mainExecutable = false;
    const TestPackage package = MakeTestPackage("v1", files);
    ASSERT_TRUE(package.farm->Start()) << package.farm->Error();
    const std::unique_ptr<InstallSequence> sequence = MakeSequence(package);
    sequence->DoInstall(Request());
    EXPECT_TRUE(observer_.Finished());
    EXPECT_TRUE(log_.Has("Run exe failed. main exe con't found\n."));
    EXPECT_EQ(UninstallValue("InstallLocation"), ProgramFolder());
    EXPECT_TRUE(log_.Has("Finish(AfterInstall)"));
    EXPECT_EQ(FinalReport().value("install_status", ""), "success");
}

// A main program that never ends is ended after the longest wait, 102 steps (about ten seconds
// with the real steps of 100 ms), and the install goes on.
TEST_F(InstallTest, MainExecutableThatNeverEndsIsEndedAfterTheLongestWait) {
    ProductFiles files;
    files.mode = "never";
    const TestPackage package = MakeTestPackage("v1", files);
    ASSERT_TRUE(package.farm->Start()) << package.farm->Error();
    const std::unique_ptr<InstallSequence> sequence = MakeSequence(package);
    std::chrono::steady_clock::time_point firstRun;
    std::chrono::steady_clock::time_point runEnded;
    std::thread attempt([&] { sequence->DoInstall(Request()); });
    EXPECT_TRUE(WaitFor([&] { return !Runs().empty(); }));
    firstRun = std::chrono::steady_clock::now();
    EXPECT_TRUE(WaitFor([&] { return log_.Has("UpdateCtrlStatus(AfterInstall)"); }, 30s));
    runEnded = std::chrono::steady_clock::now();
    attempt.join();
    EXPECT_TRUE(observer_.Finished());
    EXPECT_TRUE(log_.Has("Run main exe install : ExitCode(0), nWaitCount(-2).\n"));
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(runEnded - firstRun);
    EXPECT_GE(waited, 102 * kShortPauses.firstRunStep - 100ms);
    EXPECT_LE(waited, 102 * kShortPauses.firstRunStep + 6000ms);
    std::vector<RunningProcess> left;
    for (const RunningProcess& process : ListRunningProcesses()) {
        if (process.imagePath.rfind(folder_.Path(), 0) == 0) {
            left.push_back(process);
        }
    }
    EXPECT_TRUE(left.empty()) << "the stand-in still runs";
    EXPECT_EQ(UninstallValue("InstallLocation"), ProgramFolder());
}

// A home folder given as the program folder (the window's checks refuse it first) is refused by
// the unpack too: every file in it stays, byte for byte, and nothing is unpacked there.
TEST_F(InstallTest, HomeFolderAsProgramFolderIsRefusedByTheUnpackAndKeepsEveryFile) {
    const std::string home = user_.Home();
    testing::WriteTextFile(home + "/Documents/letter.txt", "Dear reader\n");
    testing::WritePseudoRandomFile(home + "/Pictures/holiday.jpg", 70000);
    testing::WriteTextFile(home + "/.bashrc", "export EDITOR=vi\n");
    testing::WriteTextFile(home + "/notes-read-only.txt", "keep me\n");
    chmod((home + "/notes-read-only.txt").c_str(), 0444);
    testing::WriteTextFile(folder_ / "elsewhere/target.txt", "outside the home\n");
    symlink((folder_ / "elsewhere").c_str(), (home + "/elsewhere-link").c_str());
    const TestPackage package = MakeTestPackage("v1", ProductFiles{});
    ASSERT_TRUE(package.farm->Start()) << package.farm->Error();
    // The setup's own log and download folders aside.
    const std::vector<std::string> setupsOwn = {home + "/Documents/Norvik Zentaro Downloader",
                                                home + "/Downloads"};
    const std::map<std::string, std::string> before = Snapshot(home, setupsOwn);
    const std::unique_ptr<InstallSequence> sequence = MakeSequence(package);
    sequence->DoInstall(Request(home));
    EXPECT_FALSE(observer_.Finished());
    EXPECT_EQ(observer_.Failures(), std::vector<InstallFailure>{InstallFailure::UnpackFailed});
    EXPECT_EQ(Changes(before, Snapshot(home, setupsOwn)), std::vector<std::string>{});
    EXPECT_EQ(testing::ReadTextFile(folder_ / "elsewhere/target.txt"), "outside the home\n");
    EXPECT_TRUE(Runs().empty());
}

// Installing again over an installed product, with the same package and then a newer one,
// leaves exactly the package's files each time, beside the files someone else put into the
// program folder, which every reinstall keeps.
TEST_F(InstallTest, ReinstallOverAnInstalledProductLeavesExactlyTheNewFiles) {
    auto installed = [](const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& item : fs::recursive_directory_iterator(folder)) {
            names.push_back(fs::relative(item.path(), folder).string());
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> foreign = {"lang/mine.ini", "notes-of-mine.txt"};
    std::vector<std::string> expected;
    auto install = [&](const TestPackage& package) {
        const std::unique_ptr<InstallSequence> sequence = MakeSequence(package);
        sequence->DoInstall(Request());
        EXPECT_TRUE(sequence->Results().unpackOk);
        expected = installed(package.product);
        expected.insert(expected.end(), {"uninstall.exe", "uninstall.exe.bin", "uninstall.list"});
        expected.insert(expected.end(), foreign.begin(), foreign.end());
        std::sort(expected.begin(), expected.end());
    };
    {
        const TestPackage first = MakeTestPackage("v1", ProductFiles{});
        ASSERT_TRUE(first.farm->Start()) << first.farm->Error();
        install(first);
        for (const std::string& name : foreign) {
            testing::WriteTextFile(ProgramFolder() + "/" + name, "not the install's\n");
        }
        install(first);
        EXPECT_TRUE(testing::SameFiles(first.product, ProgramFolder()));
        EXPECT_EQ(installed(ProgramFolder()), expected);
    }
    ProductFiles newer;
    newer.version = "1.3.0.0";
    newer.readme = "Norvik Zentaro Downloader, newer\n";
    newer.dataSize = 200000;
    newer.language = "fr";
    const TestPackage second = MakeTestPackage("v2", newer);
    ASSERT_TRUE(second.farm->Start()) << second.farm->Error();
    install(second);
    EXPECT_TRUE(testing::SameFiles(second.product, ProgramFolder()));
    EXPECT_EQ(installed(ProgramFolder()), expected) << "lang/de.ini of the first went";
    for (const std::string& name : foreign) {
        EXPECT_EQ(testing::ReadTextFile(ProgramFolder() + "/" + name), "not the install's\n");
    }
    EXPECT_EQ(UninstallValue("DisplayVersion"), "1.3.0.0");
    const std::vector<std::string> runs = Runs();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[1].find("|/new"), std::string::npos) << "an install over the product";
}

// A reinstall whose archive cannot be unpacked leaves the earlier install whole, byte for byte,
// and still registered; the log keeps its order.
TEST_F(InstallTest, FailedReinstallLeavesTheEarlierInstallWholeAndRegistered) {
    {
        const TestPackage first = MakeTestPackage("v1", ProductFiles{});
        ASSERT_TRUE(first.farm->Start()) << first.farm->Error();
        const std::unique_ptr<InstallSequence> sequence = MakeSequence(first);
        sequence->DoInstall(Request());
        ASSERT_TRUE(sequence->Results().unpackOk);
    }
    fs::remove(DownloadTarget());
    const std::map<std::string, std::string> before =
        Snapshot(user_.SystemRootFolder(), {user_.SystemRootFolder() + "/var"});
    const std::string keyBefore = testing::ReadTextFile(UninstallKeyValuesFile());
    ProductFiles newer;
    newer.version = "1.3.0.0";
    newer.damagedArchive = true;
    const TestPackage second = MakeTestPackage("v2", newer);
    ASSERT_TRUE(second.farm->Start()) << second.farm->Error();
    const std::unique_ptr<InstallSequence> sequence = MakeSequence(second);
    sequence->DoInstall(Request());
    EXPECT_FALSE(sequence->Results().unpackOk);
    EXPECT_EQ(observer_.FailureBoxes(), 1);
    EXPECT_EQ(
        Changes(before, Snapshot(user_.SystemRootFolder(), {user_.SystemRootFolder() + "/var"})),
        std::vector<std::string>{});
    EXPECT_EQ(testing::ReadTextFile(UninstallKeyValuesFile()), keyBefore);
    EXPECT_EQ(UninstallValue("DisplayVersion"), "1.2.0.0");
    EXPECT_EQ(UninstallValue("InstallLocation"), ProgramFolder());
    EXPECT_TRUE(LoggedInOrder(
        log_.Messages(),
        {"Begin depack file.\n", "Begin delete file.(" + ProgramFolder() + ")", "End delete file.",
         "Begin unpack file.\n", "Failed unpack file.\n", "Install File Result …"}));
}

// The disk fills while the product is unpacked: the install fails with its box, and nothing
// outside the program folder and the setup's temporary folder changed.
TEST_F(InstallTest, DiskFullDuringUnpackFailsAndChangesNothingElse) {
    ProductFiles files;
    files.dataSize = 6 * 1024 * 1024;
    const TestPackage package = MakeTestPackage("v1", files);
    testing::MakeFolders(user_.Home() + "/Downloads/Norvik Zentaro Downloader");
    fs::copy_file(package.setupFile, DownloadTarget());
    const std::string programs = user_.SystemRootFolder() + "/opt/Norvik";
    testing::MakeFolders(programs);
    ASSERT_EQ(mount("tmpfs", programs.c_str(), "tmpfs", 0, "size=2m"), 0);
    struct Unmount {
        std::string at;
        ~Unmount() { umount2(at.c_str(), MNT_DETACH); }
    } unmount{programs};
    const std::vector<std::string> excluded = {programs, temporaryFolder_};
    // The window has read its debug settings by the time an install starts, which makes the
    // Documents folder.
    testing::MakeFolders(user_.Documents());
    const std::unique_ptr<InstallSequence> sequence = MakeSequence(package);
    const InstallRequest request = Request();
    const std::map<std::string, std::string> before = Snapshot(folder_.Path(), excluded);
    sequence->DoInstall(request);
    EXPECT_EQ(observer_.Failures(), std::vector<InstallFailure>{InstallFailure::UnpackFailed});
    EXPECT_EQ(observer_.FailureBoxes(), 1);
    EXPECT_FALSE(sequence->Results().unpackOk);
    EXPECT_EQ(Changes(before, Snapshot(folder_.Path(), excluded)), std::vector<std::string>{});
}

// Each request is judged on its own: one that fails a check ends the helper before anything of it
// is done, whatever the rest of it asks.
TEST_F(InstallTest, MalformedRequestsEndTheRootHelperWithNothingDone) {
    const TestPackage package = MakeTestPackage("v1", ProductFiles{});
    const std::string folder = ProgramFolder();
    using Change = std::function<void(MachineRequest&)>;
    const auto folderChange = [](const std::string& text) {
        return [text](MachineRequest& request) {
            std::memset(request.folder, 0, sizeof request.folder);
            std::memcpy(request.folder, text.data(), std::min(text.size(), sizeof request.folder));
        };
    };
    struct Case {
        const char* name;
        Change change;
        bool passFile;
    };
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const UniqueFd pipeRead(pipeEnds[0]);
    const UniqueFd pipeWrite(pipeEnds[1]);
    const UniqueFd setupFile(open(package.setupFile.c_str(), O_RDONLY | O_CLOEXEC));
    const auto kind = [](MachineRequestKind kind) {
        return [kind](MachineRequest& request) { request.kind = static_cast<std::uint32_t>(kind); };
    };
    const std::vector<Case> cases = {
        {"not a request", [](MachineRequest& request) { request.magic = 0; }, false},
        {"no known kind", [](MachineRequest& request) { request.kind = 99; }, false},
        {"folder not ended in its field",
         folderChange(std::string(sizeof(MachineRequest::folder), 'a')), false},
        {"bytes after the folder's end", folderChange(folder + std::string(1, '\0') + "x"), false},
        {"relative folder", folderChange("opt/Norvik"), false},
        {"the root folder", folderChange("/"), false},
        {"a home", folderChange(user_.Home()), false},
        {"above a home", folderChange(folder_.Path()), false},
        {"260 characters", folderChange("/" + std::string(259, 'a')), false},
        {"a line break", folderChange(folder + "\nExec=x"), false},
        {"a number it does not take", [](MachineRequest& request) { request.number = 1; }, false},
        {"a text it does not take", [](MachineRequest& request) { request.texts[2][0] = 'x'; },
         false},
        {"a descriptor it does not take", [](MachineRequest&) {}, true},
        {"setup file without its descriptor", kind(MachineRequestKind::TakeSetupFile), false},
        {"a pipe as the setup file",
         [&](MachineRequest& request) {
             kind(MachineRequestKind::TakeSetupFile)(request);
             std::memset(request.folder, 0, sizeof request.folder);
         },
         true},
        {"word size 2",
         [&](MachineRequest& request) {
             kind(MachineRequestKind::TakeSetupFile)(request);
             std::memset(request.folder, 0, sizeof request.folder);
             request.number = 2;
         },
         true},
        {"first run with other arguments",
         [&](MachineRequest& request) {
             kind(MachineRequestKind::RunMainExecutable)(request);
             std::memset(request.folder, 0, sizeof request.folder);
             request.number = 100;
             std::strcpy(request.texts[0], "/install /ID:../../bin/sh");
         },
         false},
        {"first run with a wait step of 5 s",
         [&](MachineRequest& request) {
             kind(MachineRequestKind::RunMainExecutable)(request);
             std::memset(request.folder, 0, sizeof request.folder);
             request.number = 5000;
             std::strcpy(request.texts[0], "/install");
         },
         false},
        {"menu entry named as a path",
         [&](MachineRequest& request) {
             kind(MachineRequestKind::CreateAllUsersMenuEntries)(request);
             std::memset(request.folder, 0, sizeof request.folder);
             for (auto& text : request.texts) {
                 std::strcpy(text, "Entry");
             }
             std::strcpy(request.texts[3], "../../../../etc/profile.d/entry");
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testing::ForkedHelper helper(StepSourcesOf(package));
        ASSERT_TRUE(helper.Started());
        MachineRequest request = MakeMachineRequest(MachineRequestKind::MakeProgramFolder);
        std::strcpy(request.folder, folder.c_str());
        c.change(request);
        const bool takesFile =
            static_cast<MachineRequestKind>(request.kind) == MachineRequestKind::TakeSetupFile;
        const int passed = !c.passFile ? -1 : takesFile ? pipeRead.Get() : setupFile.Get();
        ASSERT_TRUE(SendRecord(helper.Socket(), &request, sizeof request, passed));
        MachineAnswer answer;
        UniqueFd none;
        EXPECT_EQ(ReceiveRecord(helper.Socket(), &answer, sizeof answer, none),
                  RecordReceipt::Ended);
        EXPECT_EQ(helper.Wait(), static_cast<int>(HelperEnd::MalformedRequest));
        EXPECT_FALSE(testing::PathExists(folder));
    }
    // A record of another size, and the sound request, which is carried out.
    testing::ForkedHelper cutShort(StepSourcesOf(package));
    const char shortRecord[100] = {};
    ASSERT_TRUE(SendRecord(cutShort.Socket(), shortRecord, sizeof shortRecord));
    EXPECT_EQ(cutShort.Wait(), static_cast<int>(HelperEnd::MalformedRequest));
    testing::ForkedHelper helper(StepSourcesOf(package));
    std::shared_ptr<IMachineSteps> sound = helper.Client();
    EXPECT_TRUE(sound->MakeProgramFolder(ToWide(folder)));
    EXPECT_TRUE(testing::PathExists(folder));
    sound.reset();
    EXPECT_EQ(helper.Wait(), static_cast<int>(HelperEnd::WindowSideClosed));
}

// Root's files that the desktop user's places lead to by a link stay root's, byte, mode and owner:
// the window side reaches them with the user's rights alone, and nothing of root's is handed over
// or deleted by path.
TEST_F(InstallTest, RootsFilesThatTheUsersPlacesLinkToStayRoots) {
    testing::DesktopUserAccount desktopUser(user_.Home());
    ASSERT_TRUE(desktopUser.Made());
    ASSERT_EQ(chown(user_.Home().c_str(), desktopUser.Uid(), desktopUser.Gid()), 0);
    const TestPackage package = MakeTestPackage("v1", ProductFiles{});
    ASSERT_TRUE(package.farm->Start()) << package.farm->Error();
    const std::string downloads = user_.Home() + "/Downloads";
    const std::string productDownloads = downloads + "/Norvik Zentaro Downloader";
    const std::string roots = folder_ / "roots";
    const std::string targetName = fs::path(DownloadTarget()).filename();
    struct Case {
        const char* name;
        std::string rootsFile;
        bool linkFolder;  // else the target itself is the link
        bool installs;
    };
    const Case cases[] = {
        // The user cannot write there, so nothing downloads, and the companion is not deleted.
        {"the Downloads folder linked into root's folder", targetName + ".cfg", true, false},
        // A genuine copy may stand for the download; it is read, never made the user's.
        {"the target linked to root's genuine copy", "copy.exe", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(downloads);
        fs::remove_all(roots);
        testing::MakeFolders(roots);
        const std::string rootsFile = roots + "/" + c.rootsFile;
        fs::copy_file(package.setupFile, rootsFile);
        ASSERT_EQ(chmod(rootsFile.c_str(), 0644), 0);
        testing::MakeFolders(c.linkFolder ? downloads : productDownloads);
        if (c.linkFolder) {
            fs::create_directory_symlink(roots, productDownloads);
        } else {
            fs::create_symlink(rootsFile, DownloadTarget());
        }
        for (const std::string& path : {downloads, productDownloads, DownloadTarget()}) {
            lchown(path.c_str(), desktopUser.Uid(), desktopUser.Gid());
        }
        const testing::FileState before = testing::StateOf(rootsFile);
        std::unique_ptr<InstallSequence> sequence = MakeSequenceThroughHelper(package);
        const InstallRequest request = Request();
        EXPECT_TRUE(testing::RunAsAccount(desktopUser.Uid(), desktopUser.Gid(), [&] {
            sequence->DoInstall(request);
            EXPECT_EQ(observer_.Finished(), c.installs);
            sequence.reset();  // its threads end before the window side does
            return !::testing::Test::HasFailure();
        }));
        EXPECT_EQ(testing::StateOf(rootsFile), before);
        EXPECT_EQ(testing::SameFiles(package.product, ProgramFolder()), c.installs);
    }
}

// The helper unpacks the copy it took and digested, so rewriting the downloaded file afterwards
// (the desktop user may) changes nothing of what is installed or run as root.
TEST_F(InstallTest, RootHelperInstallsTheCopyItTookNotTheFileRewrittenAfterwards) {
    const TestPackage genuine = MakeTestPackage("genuine", ProductFiles{});
    ProductFiles other;
    other.mode = "exit 99";
    other.readme = "someone else's\n";
    const TestPackage rewritten = MakeTestPackage("rewritten", other);
    const std::string downloaded = user_.Home() + "/Downloads/setup.exe";
    testing::MakeFolders(user_.Home() + "/Downloads");
    fs::copy_file(genuine.setupFile, downloaded);
    testing::ForkedHelper helper(StepSourcesOf(genuine));
    const std::shared_ptr<IMachineSteps> steps = helper.Client();
    {
        const UniqueFd file(open(downloaded.c_str(), O_RDONLY | O_CLOEXEC));
        std::optional<SetupFileHeader> header;
        ASSERT_TRUE(steps->TakeSetupFile(file.Get(), false, header));
        ASSERT_TRUE(header.has_value());
        EXPECT_EQ(HeaderText(header->version), "1.2.0.0");
    }
    testing::WriteBytes(downloaded, testing::ReadBytes(rewritten.setupFile));
    ASSERT_TRUE(steps->MakeProgramFolder(ToWide(ProgramFolder())));
    EXPECT_EQ(steps->Unpack(ToWide(ProgramFolder()), nullptr).result, S_OK);
    EXPECT_TRUE(testing::SameFiles(genuine.product, ProgramFolder()));
    steps->RunMainExecutable("/install", 20ms);
    EXPECT_TRUE(
        LoggedInOrder(log_.Messages(), {"Run main exe install : ExitCode(7), nWaitCount(…"}));
    EXPECT_EQ(Runs(), std::vector<std::string>{"0|/install"});
}

// A setup file whose bytes are not the manifest's is not taken: the unpack fails with its report
// and nothing is installed, run or registered.
TEST_F(InstallTest, RootHelperRefusesASetupFileThatIsNotTheManifests) {
    const TestPackage genuine = MakeTestPackage("genuine", ProductFiles{});
    ProductFiles other;
    other.readme = "someone else's\n";
    const TestPackage tampered = MakeTestPackage("tampered", other);
    testing::ForkedHelper helper(StepSourcesOf(genuine));
    const std::shared_ptr<IMachineSteps> steps = helper.Client();
    const UniqueFd file(open(tampered.setupFile.c_str(), O_RDONLY | O_CLOEXEC));
    std::optional<SetupFileHeader> header;
    EXPECT_FALSE(steps->TakeSetupFile(file.Get(), false, header));
    EXPECT_FALSE(header.has_value());
    EXPECT_TRUE(log_.Has("TakeSetupFile : the setup file is not the manifest's file.\n"));
    ASSERT_TRUE(steps->MakeProgramFolder(ToWide(ProgramFolder())));
    std::vector<std::int32_t> reports;
    const UnpackOutcome unpacked = steps->Unpack(
        ToWide(ProgramFolder()), [&reports](std::int32_t kind, std::int32_t, std::int32_t) {
            reports.push_back(kind);
            return 1;
        });
    EXPECT_EQ(unpacked.result, E_FAIL);
    EXPECT_EQ(reports, (std::vector<std::int32_t>{kProgressUnpackStarted, kProgressUnpackFailed}));
    steps->RunMainExecutable("/install", 20ms);
    steps->WriteUninstallEntry(3);
    EXPECT_TRUE(fs::is_empty(ProgramFolder()));
    EXPECT_TRUE(Runs().empty());
    EXPECT_FALSE(testing::PathExists(UninstallKeyValuesFile()));
}

}  // namespace
}  // namespace norvik
