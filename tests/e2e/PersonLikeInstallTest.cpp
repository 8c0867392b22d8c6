// The demo setup in its real window under a private X server, used as a person would: the
// countdown, clicks at the window's client coordinates, a folder typed into the entry, the close
// question, the retry page and the finished page, against the demo's mirror farm and its report
// service. The setup's only name server is a recording one: no case may look up a name. Each
// page's screenshot is kept as an artefact.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/keystore/KeyStoreKey.h"
#include "platform/window/PixelSurface.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/MirrorFarm.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/RecordingResolver.h"
#include "tests/support/ReportService.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/Waiting.h"
#include "tests/system/DesktopEntryChecks.h"
#include "tests/system/DesktopUserAccount.h"

// Last: its macros (Status, None, Bool) would clash with the headers above.
#include <X11/Xlib.h>

namespace norvik {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::MirrorFarm;
using testing::MirrorSettings;
using testing::PrivateDisplay;
using testing::WindowPlace;

constexpr char kProduct[] = "Norvik Zentaro Downloader";
constexpr char kMainProgram[] = "Norvik Zentaro Downloader.exe";
constexpr int kCountdown = 3;
constexpr std::uint32_t kBottomBand = 0x00F7FBFD;
constexpr std::uint32_t kOptionsBack = 0x00FCFEFF;
constexpr std::uint32_t kAmber = 0x00F18F04;

std::string UninstallKeyFolder() {
    return KeyStoreKey::RootFolder(RegistryRoot::LocalMachine) +
           "/SOFTWARE/Microsoft/Windows/CurrentVersion/Uninstall/" + kProduct;
}

// A text value of the product's uninstall key, read without opening (and so making) the key.
std::string UninstallValue(const std::string& name) {
    const std::string values = testing::ReadTextFile(UninstallKeyFolder() + "/.values");
    const nlohmann::json json = nlohmann::json::parse(values, nullptr, false);
    if (json.is_object() && json.contains("values")) {
        for (const nlohmann::json& value : json["values"]) {
            if (value.value("name", "") == name) {
                return value.value("text", "");
            }
        }
    }
    return std::string();
}

// The install status of each statistics report the farm's report service received, in order.
std::vector<std::string> ReportedStatuses(const MirrorFarm& farm) {
    std::vector<std::string> statuses;
    for (const testing::CapturedRequest& request : farm.Reports()) {
        if (request.head.rfind("POST /api/install/online.php ", 0) != 0) {
            continue;
        }
        const nlohmann::json report = nlohmann::json::parse(
            testing::FindPart(testing::MultipartParts(request), "json_data").content, nullptr,
            false);
        statuses.push_back(report.is_object() ? report.value("install_status", "") : "?");
    }
    return statuses;
}

// Processes whose program is the file at path, with their owners.
std::vector<std::pair<pid_t, uid_t>> ProcessesOf(const std::string& path) {
    std::vector<std::pair<pid_t, uid_t>> found;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::error_code error;
        const fs::path program = fs::read_symlink(entry.path() / "exe", error);
        struct stat info {};
        if (!error && program == path && stat(entry.path().c_str(), &info) == 0) {
            found.emplace_back(std::stoi(name), info.st_uid);
        }
    }
    return found;
}

// What a window manager sends when the person closes a window (its close button, Alt+F4): the
// download page shows no close button of its own.
bool AskToClose(const std::string& displayName, const std::string& windowId) {
    Display* display = XOpenDisplay(displayName.c_str());
    if (display == nullptr) {
        return false;
    }
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = std::stoul(windowId);
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    const bool sent = XSendEvent(display, event.xclient.window, False, NoEventMask, &event) != 0;
    XCloseDisplay(display);
    return sent;
}

class PersonLikeInstallTest : public ::testing::Test {
  protected:
    PersonLikeInstallTest()
        : display_(1280, 1024),
          user_(folder_.Path()),
          farm_(NORVIK_DEMO_PACKAGE_DIR "/NorvikZentaroDownloader_x86.exe"),
          resolver_(NORVIK_DEMO_FARM_SUBNET ".53") {
        // The demo setup's embedded manifest names the mirrors of this block, and the demo
        // setup's statistics host is the farm's report service.
        user_.Environment().Set("NORVIK_FARM_SUBNET", NORVIK_DEMO_FARM_SUBNET);
        farm_.RecordReports(NORVIK_DEMO_STATISTICS_HOST);
        user_.Environment().Set("TMPDIR", folder_.Path());
        testing::MakeFolders(user_.Home() + "/Desktop");
        testing::WriteTextFile(user_.Documents() + "/QixDebugConfig.ini",
                               "[root]\nsetup_test_countdown=" + std::to_string(kCountdown) + "\n");
    }

    void TearDown() override {
        EXPECT_EQ(resolver_.Names(), std::vector<std::string>()) << "names looked up";
    }

    ~PersonLikeInstallTest() override {
        setup_.reset();
        for (const auto& [pid, owner] : ProcessesOf(ProgramFolder() + "/" + kMainProgram)) {
            kill(pid, SIGKILL);
        }
    }

    // Five mirrors and the CDN as the demo manifest names them, each with these settings.
    void AddDemoMirrors(const MirrorSettings& settings) {
        for (int i = 0; i < 5; ++i) {
            farm_.Add(settings);
        }
        MirrorSettings cdn = settings;
        farm_.Add(cdn.File(NORVIK_DEMO_PACKAGE_DIR "/cdn.zentaro.example-setup.exe"));
    }

    bool Start(const std::map<std::string, std::string>& extra = {}) {
        if (display_.Name().empty() || !resolver_.Listening()) {
            return false;
        }
        std::map<std::string, std::string> environment{{"DISPLAY", display_.Name()},
                                                       {"GDK_BACKEND", "x11"},
                                                       {"NO_AT_BRIDGE", "1"},
                                                       {"LC_ALL", "en_US.UTF-8"}};
        environment.insert(extra.begin(), extra.end());
        setup_ = std::make_unique<ChildProcess>(resolver_.Around({NORVIK_SETUP_DEMO}), environment);
        std::string window;
        const bool shown = setup_->Started() &&
                           testing::WaitUntil(
                               [&] {
                                   window = WindowTitled("Norvik Zentaro Downloader Installer");
                                   return !window.empty();
                               },
                               20s, 100ms);
        if (shown) {
            place_ = display_.PlaceOf(window);
        }
        return shown && FirstPageShown();
    }

    std::string WindowTitled(const std::string& title) const {
        for (const std::string& id : display_.VisibleWindowsOf(setup_->Pid())) {
            if (display_.RunTool({"/usr/bin/xdotool", "getwindowname", id}) == title + "\n") {
                return id;
            }
        }
        return std::string();
    }

    bool FirstPageShown() {
        return testing::WaitUntil([&] { return PixelAt(5, 340) == kBottomBand; }, 10s, 50ms);
    }

    std::uint32_t PixelAt(int x, int y) const {
        const std::unique_ptr<PixelSurface> screen = display_.Screenshot();
        return screen ? screen->Pixel(place_.x + x, place_.y + y) : 0xFFFFFFFF;
    }

    void Click(int x, int y) const {
        display_.RunTool({"/usr/bin/xdotool", "mousemove", "--sync", std::to_string(place_.x + x),
                          std::to_string(place_.y + y), "click", "1"});
    }

    // The screen as it is now, kept as <test>_<page>.png.
    void Keep(const std::string& page) const {
        const std::unique_ptr<PixelSurface> screen = display_.Screenshot();
        ASSERT_TRUE(screen);
        testing::MakeFolders(NORVIK_E2E_ARTIFACT_DIR);
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        EXPECT_TRUE(screen->WritePng(std::string(NORVIK_E2E_ARTIFACT_DIR) + "/" + test + "_" +
                                     page + ".png"));
    }

    std::string Log() const {
        return testing::ReadTextFile(user_.Documents() +
                                     "/Norvik Zentaro Downloader/Log/install.log");
    }
    bool WaitForLog(const std::string& line, std::chrono::milliseconds limit) const {
        return testing::WaitUntil([&] { return Log().find(line) != std::string::npos; }, limit,
                                  100ms);
    }

    // The finished page: the log's last install line, then the page's violet top.
    bool WaitForFinishedPage() {
        return WaitForLog("Finish(AfterInstall)", 60s) &&
               testing::WaitUntil([&] { return PixelAt(300, 5) != 0x00FFFFFF; }, 5s, 100ms);
    }

    std::string ProgramFolder() const {
        return user_.SystemRootFolder() + "/opt/Norvik/" + kProduct;
    }

    // The close button, then the setup's own end: exit code 0 and "Exit app." last.
    void CloseAndExpectTheEnd() {
        Click(608, 10);
        EXPECT_EQ(setup_->Wait(30s), std::optional<int>(0));
        const std::string log = Log();
        EXPECT_EQ(log.substr(log.size() - 10), "Exit app.\n");
    }

    testing::TemporaryFolder folder_;
    PrivateDisplay display_;
    testing::ScopedUserHome user_;
    MirrorFarm farm_;
    testing::RecordingResolver resolver_;
    std::unique_ptr<ChildProcess> setup_;
    WindowPlace place_;
};

// Doing nothing installs: the countdown's last tick starts the install, the finished page shows,
// the product and its entries are in place; the uninstall command as written removes exactly
// the program folder, the uninstall key and the install's desktop entries.
TEST_F(PersonLikeInstallTest, CountdownInstallsAndTheUninstallCommandUndoesExactlyThat) {
    AddDemoMirrors(MirrorSettings::Good());
    ASSERT_TRUE(farm_.Start()) << farm_.Error();
    const std::string userMenu = user_.Home() + "/.local/share/applications/" + kProduct;
    testing::MakeFolders(userMenu);
    testing::WriteTextFile(userMenu + "/Notes.desktop",
                           "[Desktop Entry]\nType=Application\nName=Notes\nExec=/usr/bin/true\n");
    const std::string otherKey = UninstallKeyFolder() + " Tools";
    testing::MakeFolders(otherKey);

    ASSERT_TRUE(Start());
    Keep("first_page");
    ASSERT_TRUE(WaitForLog("SetupDlg::OnBtnInstall, eInstall(0).", 10s));
    const std::string log = Log();
    const std::size_t started = log.find("SetupDlg::OnBtnInstall, eInstall(0).");
    // "hh:mm:ss : " before the line: the install starts after the whole countdown.
    EXPECT_GE(std::stoi(log.substr(log.rfind('\n', started) + 7, 2)), kCountdown);
    ASSERT_TRUE(WaitForFinishedPage());
    Keep("finished_page");

    const std::string program = ProgramFolder();
    for (const char* file : {kMainProgram, "readme.txt", "lang/de.ini", "uninstall.exe"}) {
        EXPECT_TRUE(testing::PathExists(program + "/" + file)) << file;
    }
    EXPECT_EQ(UninstallValue("InstallLocation"), program);
    const std::vector<std::string> entries = {
        user_.Home() + "/Desktop/Norvik Zentaro Downloader.desktop",
        userMenu + "/Norvik Zentaro Downloader.desktop",
        userMenu + "/Uninstall Norvik Zentaro Downloader.desktop",
        userMenu + "/Norvik Zentaro Downloader Online.desktop",
        user_.SystemRootFolder() + "/usr/local/share/applications/" + kProduct +
            "/Norvik Zentaro Downloader.desktop"};
    for (const std::string& entry : entries) {
        EXPECT_EQ(testing::DesktopFileProblems(entry), "") << entry;
    }
    CloseAndExpectTheEnd();
    EXPECT_EQ(ReportedStatuses(farm_), (std::vector<std::string>{"start", "success"}));

    const std::string command = UninstallValue("UninstallString");
    ASSERT_FALSE(command.empty());
    ChildProcess uninstall(resolver_.Around({"/bin/sh", "-c", command}), {});
    EXPECT_EQ(uninstall.Wait(30s), std::optional<int>(0));
    EXPECT_FALSE(testing::PathExists(program));
    EXPECT_FALSE(testing::PathExists(UninstallKeyFolder()));
    for (const std::string& entry : entries) {
        EXPECT_FALSE(testing::PathExists(entry)) << entry;
    }
    EXPECT_FALSE(testing::PathExists(user_.SystemRootFolder() + "/usr/local/share/applications/" +
                                     kProduct));
    // Nothing else: another entry in the product's menu, another key, the log, the download.
    EXPECT_TRUE(testing::PathExists(userMenu + "/Notes.desktop"));
    EXPECT_TRUE(testing::PathExists(otherKey));
    EXPECT_FALSE(Log().empty());
    EXPECT_TRUE(testing::PathExists(user_.Home() + "/Downloads/Norvik Zentaro Downloader"));
}

// "Custom" opens the options area and stops the countdown; the folder typed into the entry is
// where the product goes and what the uninstall entry names.
TEST_F(PersonLikeInstallTest, CustomWithATypedFolderInstallsThere) {
    AddDemoMirrors(MirrorSettings::Good());
    ASSERT_TRUE(farm_.Start()) << farm_.Error();
    ASSERT_TRUE(Start());
    Click(540, 372);
    ASSERT_TRUE(testing::WaitUntil([&] { return PixelAt(300, 560) == kOptionsBack; }, 5s, 100ms));
    const std::string typed = folder_ / "Apps/Zentaro here";
    Click(300, 473);
    display_.RunTool({"/usr/bin/xdotool", "key", "--clearmodifiers", "ctrl+a", "BackSpace"});
    display_.RunTool({"/usr/bin/xdotool", "type", "--delay", "10", typed});
    Keep("options_area");
    std::this_thread::sleep_for(std::chrono::seconds(kCountdown + 1));
    EXPECT_EQ(Log().find("OnBtnInstall"), std::string::npos) << "the countdown is over for good";

    Click(311, 374);
    ASSERT_TRUE(WaitForFinishedPage());
    Keep("finished_page");
    EXPECT_NE(Log().find("Install Path : " + typed), std::string::npos);
    EXPECT_TRUE(testing::PathExists(typed + "/" + kMainProgram));
    EXPECT_EQ(UninstallValue("InstallLocation"), typed);
    EXPECT_FALSE(testing::PathExists(ProgramFolder()));
    CloseAndExpectTheEnd();
}

// No mirror answers: the retry page with "Try Again"; once the mirrors are up, the press
// downloads again and installs.
TEST_F(PersonLikeInstallTest, DownloadFailureThenTryAgainOnceTheMirrorsRecover) {
    AddDemoMirrors(MirrorSettings::Good());
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForLog("Download Failed. Show retry.", 60s));
    ASSERT_TRUE(testing::WaitUntil([&] { return PixelAt(311, 393) == kAmber; }, 5s, 100ms))
        << "the frame of the retry page's main button";
    Keep("retry_page");
    EXPECT_TRUE(UninstallValue("UninstallString").empty());

    ASSERT_TRUE(farm_.Start()) << farm_.Error();
    Click(311, 374);
    ASSERT_TRUE(WaitForLog("SetupDlg::OnBtnInstall, eInstall(3).", 5s));
    ASSERT_TRUE(WaitForFinishedPage());
    Keep("finished_page");
    EXPECT_TRUE(testing::PathExists(ProgramFolder() + "/" + kMainProgram));
    CloseAndExpectTheEnd();
}

// Closing while the download runs asks; "No" keeps the window and the download, "Yes" ends the
// setup with nothing registered.
TEST_F(PersonLikeInstallTest, CloseDuringTheDownloadAsksNoKeepsGoingYesEnds) {
    AddDemoMirrors(MirrorSettings::Fault().RateLimit(200));
    ASSERT_TRUE(farm_.Start()) << farm_.Error();
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForLog("Url : ", 10s));

    const std::string window = WindowTitled("Norvik Zentaro Downloader Installer");
    const auto answerTheQuestion = [&](int x, const std::string& page) {
        ASSERT_TRUE(AskToClose(display_.Name(), window));
        std::string box;
        ASSERT_TRUE(
            testing::WaitUntil([&] { return !(box = WindowTitled("Norvik")).empty(); }, 5s, 100ms))
            << "the close question";
        const WindowPlace place = display_.PlaceOf(box);
        EXPECT_EQ(place.width, 420);
        EXPECT_EQ(place.height, 210);
        std::this_thread::sleep_for(300ms);
        Keep(page);
        display_.RunTool({"/usr/bin/xdotool", "mousemove", "--sync", std::to_string(place.x + x),
                          std::to_string(place.y + 183), "click", "1"});
    };
    answerTheQuestion(360, "close_question_no");
    ASSERT_TRUE(testing::WaitUntil([&] { return WindowTitled("Norvik").empty(); }, 5s, 100ms));
    EXPECT_EQ(setup_->Wait(1s), std::nullopt) << "No keeps the setup";
    EXPECT_EQ(Log().find("Download Finish Result"), std::string::npos) << "still downloading";

    answerTheQuestion(250, "close_question_yes");
    EXPECT_EQ(setup_->Wait(30s), std::optional<int>(0));
    const std::string log = Log();
    EXPECT_EQ(log.substr(log.size() - 10), "Exit app.\n");
    EXPECT_EQ(log.find("Download Finish Result"), std::string::npos);
    EXPECT_FALSE(testing::PathExists(ProgramFolder() + "/" + kMainProgram));
    EXPECT_TRUE(UninstallValue("UninstallString").empty());
    EXPECT_EQ(ReportedStatuses(farm_), (std::vector<std::string>{"start", "donwload_cancel"}));
}

// Run by root for a person behind sudo: the finished page's button starts the product as that
// person, with " --installmode", and the setup ends.
TEST_F(PersonLikeInstallTest, FinishedPageStartsTheProductAsTheDesktopUser) {
    chmod(folder_.Path().c_str(), 0755);
    testing::DesktopUserAccount person(user_.Home());
    ASSERT_TRUE(person.Made());
    AddDemoMirrors(MirrorSettings::Good());
    ASSERT_TRUE(farm_.Start()) << farm_.Error();
    ASSERT_TRUE(Start({{"SUDO_UID", person.UidText()}}));
    ASSERT_TRUE(WaitForFinishedPage());
    Keep("finished_page");

    Click(311, 374);
    EXPECT_EQ(setup_->Wait(30s), std::optional<int>(0));
    const std::string product = ProgramFolder() + "/" + kMainProgram;
    std::vector<std::pair<pid_t, uid_t>> running;
    ASSERT_TRUE(
        testing::WaitUntil([&] { return !(running = ProcessesOf(product)).empty(); }, 5s, 100ms));
    EXPECT_EQ(running.front().second, person.Uid());
    const std::string arguments =
        testing::ReadTextFile("/proc/" + std::to_string(running.front().first) + "/cmdline");
    EXPECT_NE(arguments.find("--installmode"), std::string::npos);
    EXPECT_NE(Log().find("Run Qix!!! " + product), std::string::npos);
}

}  // namespace
}  // namespace norvik
