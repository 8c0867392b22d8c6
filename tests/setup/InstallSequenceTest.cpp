// Whole installs from one press of the main button in the headless setup window: setup files made
// by the packaging tool and served by the mirror farm, a stand-in for the product's main program
// that records each run, the statistics service, and the web opener and desktop tools recorded.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "download/ManifestWriter.h"
#include "norvik/DeploymentSettings.h"
#include "package/SetupFileHeader.h"
#include "package/SevenZipConsole.h"
#include "platform/StatusCodes.h"
#include "platform/TextCodec.h"
#include "setup/ClientIds.h"
#include "setup/SetupDlg.h"
#include "system/CMyRegKey.h"
#include "system/IconRefresh.h"
#include "system/ProcessValues.h"
#include "system/WebAddressOpener.h"
#include "telemetry/ServiceAddress.h"
#include "tests/package/PackageTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/MirrorFarm.h"
#include "tests/support/ReportService.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/Waiting.h"
#include "tests/system/DesktopEntryChecks.h"
#include "tests/system/DesktopUserAccount.h"
#include "tests/system/StandInDesktopTools.h"
#include "tests/ui/UiTestSupport.h"
#include "tools/packager/SetupFileBuilder.h"
#include "ui/DialogRunner.h"

namespace norvik {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

constexpr int kMainButtonX = 311;
constexpr int kMainButtonY = 374;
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

// Drives a running setup window from the test's own thread: every step runs on the UI thread.
class Driver {
  public:
    Driver(HeadlessWindowSystem& system, HeadlessWindowHost& window,
           std::shared_ptr<std::atomic<bool>> runOver)
        : system_(system), window_(window), runOver_(std::move(runOver)) {}

    // Runs step on the UI thread and waits for it; false when the window no longer ran.
    bool OnUi(const std::function<void(HeadlessWindowHost&)>& step) {
        auto done = std::make_shared<std::promise<bool>>();
        std::future<bool> ran = done->get_future();
        system_.PostToUiThread([this, step, done, runOver = runOver_] {
            const bool running = !*runOver;
            if (running) {
                step(window_);
            }
            done->set_value(running);
        });
        return ran.wait_for(30s) == std::future_status::ready && ran.get();
    }
    bool Click(int x, int y) {
        return OnUi([x, y](HeadlessWindowHost& window) { window.Click(x, y); });
    }
    bool ClickMainButton() { return Click(kMainButtonX, kMainButtonY); }

  private:
    HeadlessWindowSystem& system_;
    HeadlessWindowHost& window_;
    std::shared_ptr<std::atomic<bool>> runOver_;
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
        user_.Environment().Set("TMPDIR", temporaryFolder_);
        user_.Environment().Set("NORVIK_STAND_IN_RECORD", shared_ + "/runs");
        testing::WriteTextFile(shared_ + "/runs", "");
        chmod((shared_ + "/runs").c_str(), 0666);  // the launched product runs as the user
        testing::WriteTextFile(
            opener_,
            "#!/bin/sh\nprintf '%s|%s\\n' \"$(id -u)\" \"$@\" >> \"$(dirname \"$0\")/opened\"\n");
        chmod(opener_.c_str(), 0755);
        SetWebOpenerProgram(opener_);
        ASSERT_TRUE(service_.Start()) << service_.Error();
        system_ = &testing::InstallHeadlessWindows();
        system_->SetIdleLimit(std::chrono::minutes(3));
    }
    void TearDown() override { SetWebOpenerProgram("/usr/bin/xdg-open"); }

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

    // A setup window as the install tests use it: the test's probes, the package's manifest, the
    // processes of the test's own folder, the statistics service, and short pauses unless the
    // test asks for the real ones.
    void Prepare(SetupDlg& setup, const TestPackage& package,
                 const InstallPacing& pacing = kShortPauses) {
        SetupProbes probes;
        probes.is64BitOs = [] { return true; };
        probes.isSupportedSystem = [] { return true; };
        probes.freeSpaceMb = [](const std::wstring&) { return std::int64_t{100000}; };
        setup.SetProbes(probes);
        setup.SetCloseDelay(0ms);
        setup.SetStatisticsMaker([this](StatisticsCreation creation) {
            creation.reportUrl = service_.Url(kStatisticsReportPath);
            return std::make_unique<InstallStatistics>(creation);
        });
        InstallSources sources;
        const std::string manifest = package.manifest;
        sources.readManifest = [manifest](bool, std::string& text) {
            text = manifest;
            return true;
        };
        const std::string ours = folder_.Path() + "/";
        sources.processes = [ours] {
            std::vector<RunningProcess> processes;
            for (const RunningProcess& process : ListRunningProcesses()) {
                if (process.imagePath.rfind(ours, 0) == 0) {
                    processes.push_back(process);
                }
            }
            return processes;
        };
        setup.Installer().SetSources(sources);
        setup.Installer().SetPacing(pacing);
    }

    // Opens the setup window on this thread (the UI thread) and plays script on a thread of its
    // own once the window shows; a window the script left open is closed afterwards. Skinned
    // boxes are answered with "Yes" once the script has ended, with Escape before.
    void RunSetup(SetupDlg& setup, const std::function<void(Driver&)>& script) {
        auto runOver = std::make_shared<std::atomic<bool>>(false);
        std::atomic<HeadlessWindowHost*> shown{nullptr};
        std::atomic<bool> scriptDone{false};
        system_->SetShownHook([&](HeadlessWindowHost& window) {
            if (shown == nullptr) {
                shown = &window;
                return;
            }
            boxTitles_.push_back(window.Title());
            if (scriptDone) {
                window.Click(250, 183);
            } else {
                window.PressKey(HostKey::Escape);
            }
        });
        std::thread player([&] {
            if (!WaitFor([&] { return shown != nullptr; }, 10s)) {
                return;
            }
            Driver driver(*system_, *shown, runOver);
            script(driver);
            scriptDone = true;
            HeadlessWindowHost* window = shown;
            system_->PostToUiThread([window, runOver] {
                if (!*runOver && !window->Ended()) {
                    window->RequestClose();
                }
            });
        });
        DialogBoxModal(setup, nullptr, kSetupDialogTemplate);
        *runOver = true;
        player.join();
        // As the process does before it ends.
        WaitForIconRefreshes();
    }

    // The version text is in: it names the downloaded file.
    static bool WaitForVersionText() {
        return WaitFor([] { return !ProductVersionText().Get().empty(); }, 10s);
    }
    static bool StartInstall(Driver& driver) {
        return WaitForVersionText() && driver.ClickMainButton();
    }
    static bool WaitForFinishedPage(SetupDlg& setup, std::chrono::milliseconds limit = 90s) {
        return WaitFor([&] { return setup.State().workPhase == PhaseDone; }, limit);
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
    // The final report the service received (the one whose status is not "start").
    nlohmann::json FinalReport() const {
        for (const testing::CapturedRequest& request : service_.WaitForRequests(2, 10s)) {
            nlohmann::json report = nlohmann::json::parse(
                testing::FindPart(testing::MultipartParts(request), "json_data").content, nullptr,
                false);
            if (report.is_object() && report.value("install_status", "") != "start") {
                return report;
            }
        }
        return nlohmann::json();
    }
    std::vector<HeadlessWindowSystem::ShownMessageBox> FailureBoxes() const {
        return system_->MessageBoxes();
    }

    testing::TemporaryFolder folder_;
    testing::ScopedUserHome user_{folder_ / "root"};
    testing::LogCapture log_;
    testing::ReportService service_;
    testing::StandInDesktopTools tools_{folder_ / "tools"};
    const std::string shared_ = folder_ / "shared";  // any user may write here
    const std::string temporaryFolder_ = folder_ / "tmp";
    const std::string opener_ = shared_ + "/opener";
    HeadlessWindowSystem* system_ = nullptr;
    std::vector<std::wstring> boxTitles_;
};

// One press installs a package from the mirror farm: files, uninstaller, uninstall key, desktop
// entries, finish page, the product's first run and reports; the finished page's button then
// starts the product as the desktop user and closes the setup.
TEST_F(InstallTest, InstallsFromTheMirrorsAndLaunchesTheProductAsTheDesktopUser) {
    testing::DesktopUserAccount desktopUser(user_.Home());
    ASSERT_TRUE(desktopUser.Made());
    user_.Environment().Set("SUDO_UID", desktopUser.UidText());
    const TestPackage package = MakeTestPackage("v1", ProductFiles{});
    ASSERT_TRUE(package.farm->Start()) << package.farm->Error();
    SetupDlg setup;
    Prepare(setup, package, InstallPacing{});
    bool finished = false;
    RunSetup(setup, [&](Driver& driver) {
        ASSERT_TRUE(StartInstall(driver));
        finished = WaitForFinishedPage(setup);
        ASSERT_TRUE(finished);
        ASSERT_TRUE(driver.ClickMainButton()) << "the launch";
    });
    ASSERT_TRUE(finished);
    EXPECT_TRUE(setup.launched);
    EXPECT_TRUE(boxTitles_.empty()) << "the launch closes without a question";
    EXPECT_TRUE(FailureBoxes().empty());

    const std::string program = ProgramFolder();
    EXPECT_TRUE(testing::SameFiles(package.product, program));
    EXPECT_EQ(testing::ReadBytes(program + "/uninstall.exe"), kUninstaller);
    const testing::Bytes setupFile = testing::ReadBytes(package.setupFile);
    const auto header = setupFile.begin() + testing::HeaderOffsetOf(setupFile);
    EXPECT_EQ(testing::ReadBytes(program + "/uninstall.exe.bin"),
              testing::Bytes(header, header + kSetupFileHeaderSize));
    EXPECT_EQ(testing::ReadBytes(DownloadTarget()), setupFile);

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
    }

    const std::string installId = setup.Installer().Results().installId.Get();
    const int seconds = setup.Installer().Results().downloadSeconds;
    EXPECT_GE(seconds, 1);
    ASSERT_TRUE(WaitFor([this] { return Runs().size() == 2; }, 5s)) << "the launched run";
    const std::vector<std::string> runs = Runs();
    EXPECT_EQ(runs[0],
              "0|/install|/add_plan|/ID:" + installId + "|/new|/time:" + std::to_string(seconds));
    EXPECT_EQ(installId.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(installId.size(), 32u);
    EXPECT_EQ(runs[1], desktopUser.UidText() + "|--installmode");

    EXPECT_EQ(Opened(), desktopUser.UidText() + "|" +
                            AppendClientIds(std::string(kWebsiteUrl) +
                                            "/?install=downloader&source=" + setup.SourceTag() +
                                            "&status=install_complete&v=1.2.0.0") +
                            "\n");
    const std::vector<testing::CapturedRequest> reports = service_.WaitForRequests(2, 10s);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_NE(testing::FindPart(testing::MultipartParts(reports[0]), "json_data")
                  .content.find("\"install_status\":\"start\""),
              std::string::npos);
    const nlohmann::json report = FinalReport();
    EXPECT_EQ(report.value("install_status", ""), "success");
    EXPECT_EQ(report.value("show_thankyou", ""), "true");
    EXPECT_EQ(report.value("run_app", ""), "true");

    const std::string target = DownloadTarget();
    EXPECT_TRUE(LoggedInOrder(
        log_.Messages(),
        {"SetupDlg::OnBtnInstall, eInstall(0).\n",
         "OnBtnInstall(OnInstall)",
         "Url : http://" + std::string(kDownloadHost) + "/setup/downloader_norvik/…",
         "Download Finish Result : succeed(5).\n",
         "Begin install...\n",
         "Do Install File : " + target,
         "Install Path : " + program,
         "Begin IsNewInstall : bHasOldVersion (0)\n",
         "Begin depack file.\n",
         "Begin delete file.(" + program + ")",
         "End delete file.",
         "Begin unpack file.\n",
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
         "SetupDlg::OnBtnInstall, eInstall(2).\n",
         "OnBtnInstall(AfterInstall)",
         "Run Qix!!! " + program + "/Norvik Zentaro Downloader.exe",
         "Finish and Close Setup!"}));
}

// Every mirror down: the retry page, still in the download phase; "Try Again" once the mirrors
// are back installs.
TEST_F(InstallTest, FailedDownloadShowsRetryAndTryAgainInstallsOnceTheMirrorsAreBack) {
    const TestPackage package = MakeTestPackage("v1", ProductFiles{});
    SetupDlg setup;
    // The frame thread lays out the working page with each still frame it makes, for about a
    // second after the press; a retry page shown sooner would be hidden again.
    InstallPacing pacing = kShortPauses;
    pacing.afterDownload = 1500ms;
    Prepare(setup, package, pacing);
    bool finished = false;
    RunSetup(setup, [&](Driver& driver) {
        ASSERT_TRUE(StartInstall(driver));
        ASSERT_TRUE(WaitFor([&] { return setup.State().eInstall == RetryInstall; }));
        EXPECT_EQ(setup.State().workPhase, PhaseDownloading);
        EXPECT_EQ(setup.Page()->btnInstall->GetText(), L"Try Again");
        EXPECT_FALSE(setup.Installer().Results().downloadOk);
        ASSERT_TRUE(package.farm->Start()) << package.farm->Error();
        ASSERT_TRUE(driver.ClickMainButton());
        finished = WaitForFinishedPage(setup);
    });
    ASSERT_TRUE(finished);
    EXPECT_EQ(setup.State().eInstall, AfterInstall);
    EXPECT_EQ(log_.Count("Download Failed. Show retry.\n"), 1);
    EXPECT_TRUE(LoggedInOrder(
        log_.Messages(),
        {"Download Finish Result : failed(4).\n", "Download Failed. Show retry.\n",
         "SetupDlg::OnBtnInstall, eInstall(3).\n", "Download Finish Result : succeed(5).\n"}));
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
    SetupDlg setup;
    // A retry page shown within about a second of the press would be hidden by the start frames.
    InstallPacing pacing = kShortPauses;
    pacing.afterDownload = 1500ms;
    Prepare(setup, package, pacing);
    bool finished = false;
    RunSetup(setup, [&](Driver& driver) {
        ASSERT_TRUE(StartInstall(driver));
        ASSERT_TRUE(WaitFor([&] { return setup.State().eInstall == RetryInstall; }));
        EXPECT_EQ(setup.Page()->btnInstall->GetText(), L"Try Again");
        EXPECT_FALSE(testing::PathExists(DownloadTarget()));
        EXPECT_TRUE(package.farm->Requests(0).empty());
        EXPECT_TRUE(package.farm->Requests(1).empty());
        testing::MakeFolders(folder_ / "later");
        ASSERT_EQ(symlink(FindSevenZipProgram().c_str(), installedLater.c_str()), 0);
        ASSERT_TRUE(driver.ClickMainButton());
        finished = WaitForFinishedPage(setup);
    });
    ASSERT_TRUE(finished);
    EXPECT_TRUE(testing::SameFiles(package.product, ProgramFolder()));
    const std::vector<std::string> messages = log_.Messages();
    EXPECT_TRUE(LoggedInOrder(
        messages, {"7-Zip : none can run here: the setup's own copy cannot (it does not start), "
                   "and the machine has no 7zz or 7z that runs.\n",
                   "Download Failed. Show retry.\n", "SetupDlg::OnBtnInstall, eInstall(3).\n",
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
    SetupDlg setup;
    Prepare(setup, package);
    RunSetup(setup, [&](Driver& driver) {
        ASSERT_TRUE(StartInstall(driver));
        EXPECT_TRUE(WaitForFinishedPage(setup));
    });
    EXPECT_EQ(setup.Installer().Results().downloadSeconds, 1);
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
    SetupDlg setup;
    Prepare(setup, package);
    RunSetup(setup, [&](Driver& driver) {
        ASSERT_TRUE(StartInstall(driver));
        ASSERT_TRUE(WaitForFinishedPage(setup));
        EXPECT_EQ(setup.State().eInstall, AfterInstall);
        EXPECT_FALSE(setup.State().launchEnabled);
        EXPECT_FALSE(setup.Page()->btnInstall->IsVisible());
    });
    const auto boxes = FailureBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, L"Install Failed!");
    EXPECT_EQ(boxes[0].caption, L"ERROR");
    EXPECT_TRUE(boxes[0].owned);
    EXPECT_TRUE(setup.Installer().Results().downloadOk);
    EXPECT_FALSE(setup.Installer().Results().unpackOk);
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
    SetupDlg setup;
    Prepare(setup, package);
    RunSetup(setup, [&](Driver& driver) {
        ASSERT_TRUE(StartInstall(driver));
        EXPECT_TRUE(WaitForFinishedPage(setup));
    });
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
    SetupDlg setup;
    Prepare(setup, package);
    std::chrono::steady_clock::time_point firstRun;
    std::chrono::steady_clock::time_point runEnded;
    RunSetup(setup, [&](Driver& driver) {
        ASSERT_TRUE(StartInstall(driver));
        ASSERT_TRUE(WaitFor([&] { return !Runs().empty(); }));
        firstRun = std::chrono::steady_clock::now();
        ASSERT_TRUE(WaitFor([&] { return log_.Has("UpdateCtrlStatus(AfterInstall)"); }, 30s));
        runEnded = std::chrono::steady_clock::now();
        EXPECT_TRUE(WaitForFinishedPage(setup));
    });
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

// The home folder typed as the program folder is never emptied: every file in it stays, byte
// for byte, and the product is unpacked among them.
TEST_F(InstallTest, HomeFolderTypedAsProgramFolderKeepsEveryFile) {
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
    const std::map<std::string, std::string> before = Snapshot(home, {home + "/Downloads"});
    SetupDlg setup;
    Prepare(setup, package);
    RunSetup(setup, [&](Driver& driver) {
        ASSERT_TRUE(WaitForVersionText());
        ASSERT_TRUE(driver.OnUi([&](HeadlessWindowHost& window) {
            window.Click(540, 372);  // "Custom" opens the folder entry
            window.FindTextEntry()->SetText(ToWide(home));
        }));
        ASSERT_TRUE(driver.ClickMainButton());
        EXPECT_TRUE(WaitForFinishedPage(setup));
    });
    EXPECT_EQ(setup.InstallDir(), ToWide(home));
    EXPECT_TRUE(log_.Has("Keep program folder, not the product's own.(" + home + ")"));
    const std::map<std::string, std::string> after = Snapshot(home, {home + "/Downloads"});
    for (const auto& [path, content] : before) {
        const auto kept = after.find(path);
        ASSERT_NE(kept, after.end()) << path << " is gone";
        EXPECT_EQ(kept->second, content) << path << " changed";
    }
    EXPECT_EQ(testing::ReadTextFile(folder_ / "elsewhere/target.txt"), "outside the home\n");
    EXPECT_TRUE(testing::SameFiles(package.product, home));
}

// Installing again over an installed product, with the same package and then a newer one,
// leaves exactly the package's files each time.
TEST_F(InstallTest, ReinstallOverAnInstalledProductLeavesExactlyTheNewFiles) {
    auto installed = [this](const std::string& folder) {
        std::vector<std::string> names;
        for (const auto& item : fs::recursive_directory_iterator(folder)) {
            names.push_back(fs::relative(item.path(), folder).string());
        }
        std::sort(names.begin(), names.end());
        return names;
    };
    std::vector<std::string> expected;
    auto install = [&](const TestPackage& package) {
        SetupDlg setup;
        Prepare(setup, package);
        RunSetup(setup, [&](Driver& driver) {
            ASSERT_TRUE(StartInstall(driver));
            EXPECT_TRUE(WaitForFinishedPage(setup));
        });
        EXPECT_TRUE(setup.Installer().Results().unpackOk);
        expected = installed(package.product);
        expected.push_back("uninstall.exe");
        expected.push_back("uninstall.exe.bin");
        std::sort(expected.begin(), expected.end());
    };
    {
        const TestPackage first = MakeTestPackage("v1", ProductFiles{});
        ASSERT_TRUE(first.farm->Start()) << first.farm->Error();
        install(first);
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
    EXPECT_EQ(UninstallValue("DisplayVersion"), "1.3.0.0");
    const std::vector<std::string> runs = Runs();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[1].find("|/new"), std::string::npos) << "an install over the product";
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
    std::map<std::string, std::string> before;
    SetupDlg setup;
    Prepare(setup, package);
    RunSetup(setup, [&](Driver& driver) {
        ASSERT_TRUE(WaitForVersionText());
        before = Snapshot(folder_.Path(), excluded);
        ASSERT_TRUE(driver.ClickMainButton());
        EXPECT_TRUE(WaitForFinishedPage(setup));
        EXPECT_FALSE(setup.Page()->btnInstall->IsVisible());
    });
    ASSERT_EQ(FailureBoxes().size(), 1u);
    EXPECT_EQ(FailureBoxes()[0].text, L"Install Failed!");
    EXPECT_FALSE(setup.Installer().Results().unpackOk);
    EXPECT_EQ(Snapshot(folder_.Path(), excluded), before);
}

}  // namespace
}  // namespace norvik
