// The demo setup in its real window under a private X server, used as a person would: the
// countdown, clicks at the window's client coordinates, a folder typed into the entry, the close
// question, the retry page and the finished page, the keyboard alone, and a screen reader on a
// private accessibility bus, against the demo's mirror farm and its report service. The setup's
// only name server is a recording one: no case may look up a name. Each page's screenshot is
// kept as an artefact.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "platform/keystore/KeyStoreKey.h"
#include "platform/window/PixelSurface.h"
#include "tests/support/AccessibilityBus.h"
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
constexpr std::uint32_t kRing = 0x004A47B5;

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

    // The setup and the screen reader meet on a private accessibility bus; without one the
    // setup's bridge to assistive technology stays off.
    bool UseAccessibilityBus() {
        bus_ = std::make_unique<testing::AccessibilityBus>(folder_.Path());
        return !bus_->Address().empty();
    }

    bool Start(const std::map<std::string, std::string>& extra = {}) {
        if (display_.Name().empty() || !resolver_.Listening()) {
            return false;
        }
        std::map<std::string, std::string> environment{
            {"DISPLAY", display_.Name()}, {"GDK_BACKEND", "x11"}, {"LC_ALL", "en_US.UTF-8"}};
        if (bus_) {
            environment["AT_SPI_BUS_ADDRESS"] = bus_->Address();
        } else {
            environment["NO_AT_BRIDGE"] = "1";
        }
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
            window_ = window;
            place_ = display_.PlaceOf(window);
        }
        return shown && FirstPageShown();
    }

    // Keys (xdotool's names) typed into the window, which gets the keyboard first, as a window
    // manager gives it to the window clicked or opened last.
    void Keys(const std::string& window, const std::vector<std::string>& keys) const {
        std::vector<std::string> command{"/usr/bin/xdotool", "windowfocus", "--sync", window, "key",
                                         "--clearmodifiers"};
        command.insert(command.end(), keys.begin(), keys.end());
        display_.RunTool(command);
    }
    void Keys(const std::vector<std::string>& keys) const { Keys(window_, keys); }

    bool WaitForPixel(int x, int y, std::uint32_t pixel) const {
        return testing::WaitUntil([&] { return PixelAt(x, y) == pixel; }, 10s, 50ms);
    }

    // The screen reader's probe on the accessibility bus: what it printed, or empty.
    std::string ScreenReader(const std::vector<std::string>& arguments) const {
        std::vector<std::string> command{"/usr/bin/python3", NORVIK_ACCESSIBLE_TREE_SCRIPT};
        command.insert(command.end(), arguments.begin(), arguments.end());
        ChildProcess probe(command,
                           {{"DISPLAY", display_.Name()}, {"AT_SPI_BUS_ADDRESS", bus_->Address()}});
        std::string output = probe.ReadOutput(60s);
        return probe.Wait(10s) == std::optional<int>(0) ? output : std::string();
    }
    nlohmann::json AccessibleTree() const {
        return nlohmann::json::parse(ScreenReader({"tree", "norvik-setup-demo"}), nullptr, false);
    }
    bool PressThroughScreenReader(const std::string& role, const std::string& name) const {
        return ScreenReader({"press", "norvik-setup-demo", role, name}) == "pressed\n";
    }
    nlohmann::json HeardEvents(double seconds, const std::string& type) const {
        return nlohmann::json::parse(
            ScreenReader({"events", "norvik-setup-demo", std::to_string(seconds), type}), nullptr,
            false);
    }

    // The setup's windows: its own, or those of the window side it split off (its child).
    std::vector<std::string> SetupWindows() const {
        std::vector<std::string> windows = display_.VisibleWindowsOf(setup_->Pid());
        const std::string id = std::to_string(setup_->Pid());
        std::istringstream children(
            testing::ReadTextFile("/proc/" + id + "/task/" + id + "/children"));
        for (pid_t child = 0; children >> child;) {
            const std::vector<std::string> more = display_.VisibleWindowsOf(child);
            windows.insert(windows.end(), more.begin(), more.end());
        }
        return windows;
    }

    std::string WindowTitled(const std::string& title) const {
        for (const std::string& id : SetupWindows()) {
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
        const bool finished =
            WaitForLog("Finish(AfterInstall)", 60s) &&
            testing::WaitUntil([&] { return PixelAt(300, 5) != 0x00FFFFFF; }, 5s, 100ms);
        if (!finished) {
            const std::string log = Log();
            std::fprintf(stderr, "The install log's end:\n%s\n",
                         log.substr(log.size() > 9000 ? log.size() - 9000 : 0).c_str());
        }
        return finished;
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
    std::unique_ptr<testing::AccessibilityBus> bus_;
    testing::RecordingResolver resolver_;
    std::unique_ptr<ChildProcess> setup_;
    std::string window_;
    WindowPlace place_;
};

// The object of the tree with the role and name; null when there is none.
const nlohmann::json* FindAccessible(const nlohmann::json& tree, const std::string& role,
                                     const std::string& name) {
    for (const nlohmann::json& node : tree) {
        if (node.value("role", "") == role && node.value("name", "") == name) {
            return &node;
        }
    }
    return nullptr;
}

bool HasState(const nlohmann::json* node, const std::string& state) {
    if (node == nullptr) {
        return false;
    }
    const nlohmann::json& states = (*node)["states"];
    return std::find(states.begin(), states.end(), state) != states.end();
}

// The tree as a screen reader lists it, one object a line, indented by depth.
std::string TreeText(const nlohmann::json& tree) {
    std::string text;
    for (const nlohmann::json& node : tree) {
        text += std::string(2 * node.value("depth", 0), ' ') + node.value("role", "") + " \"" +
                node.value("name", "") + "\" [";
        for (const nlohmann::json& state : node["states"]) {
            text += (text.back() == '[' ? "" : " ") + state.get<std::string>();
        }
        text += "]";
        if (!node["actions"].empty()) {
            text += " actions: " + node["actions"][0].get<std::string>();
        }
        text += "\n";
    }
    return text;
}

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
// where the product goes and what the uninstall entry names. The folder already held a file of
// someone else's: the uninstall command removes the product and keeps that file and the folder.
TEST_F(PersonLikeInstallTest, CustomWithATypedFolderInstallsThere) {
    AddDemoMirrors(MirrorSettings::Good());
    ASSERT_TRUE(farm_.Start()) << farm_.Error();
    const std::string typed = folder_ / "Apps/Zentaro here";
    testing::WriteTextFile(typed + "/tool-of-its-own.sh", "#!/bin/sh\necho mine\n");
    ASSERT_TRUE(Start());
    Click(540, 372);
    ASSERT_TRUE(testing::WaitUntil([&] { return PixelAt(300, 560) == kOptionsBack; }, 5s, 100ms));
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

    ChildProcess uninstall({"/bin/sh", "-c", UninstallValue("UninstallString")}, {});
    EXPECT_EQ(uninstall.Wait(30s), std::optional<int>(0));
    EXPECT_EQ(testing::ReadTextFile(typed + "/tool-of-its-own.sh"), "#!/bin/sh\necho mine\n");
    std::vector<std::string> left;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(typed)) {
        left.push_back(entry.path().filename());
    }
    EXPECT_EQ(left, std::vector<std::string>{"tool-of-its-own.sh"});
    EXPECT_FALSE(testing::PathExists(UninstallKeyFolder()));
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
    // The window side works in the person's home as the person.
    for (const std::string& folder : {user_.Home(), user_.Documents(), user_.Home() + "/Desktop"}) {
        ASSERT_EQ(chown(folder.c_str(), person.Uid(), person.Gid()), 0);
    }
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

// The whole install by keyboard alone: Tab to "Custom", Space opens the options, Tab into the
// folder entry for a typed folder, Tab round to the main button and Enter; on the finished page
// Enter presses the start button, which ends the setup. The focus ring shows on every page.
TEST_F(PersonLikeInstallTest, KeyboardAloneInstallsIntoATypedFolder) {
    AddDemoMirrors(MirrorSettings::Good());
    ASSERT_TRUE(farm_.Start()) << farm_.Error();
    ASSERT_TRUE(UseAccessibilityBus());
    ASSERT_TRUE(Start());
    EXPECT_NE(PixelAt(470, 370), kRing) << "no ring before a key";
    Keys({"Tab"});
    ASSERT_TRUE(WaitForPixel(470, 370, kRing)) << "the ring round Custom";
    Keep("first_page_focus");
    Keys({"space"});
    ASSERT_TRUE(WaitForPixel(300, 560, kOptionsBack)) << "the options area";

    const std::string typed = folder_ / "Apps/Typed by keys";
    Keys({"Tab", "ctrl+a", "BackSpace"});
    display_.RunTool({"/usr/bin/xdotool", "type", "--delay", "10", typed});
    Keys({"Tab"});
    ASSERT_TRUE(WaitForPixel(581, 473, kRing)) << "the ring round the browse button";
    Keep("options_focus");
    Keys({"Tab", "Tab"});
    ASSERT_TRUE(WaitForPixel(188, 374, kRing)) << "the ring round the main button";
    EXPECT_EQ(Log().find("OnBtnInstall"), std::string::npos) << "the countdown is over for good";
    Keys({"Return"});
    ASSERT_TRUE(WaitForFinishedPage());
    ASSERT_TRUE(WaitForPixel(311, 351, kRing)) << "the ring round the start button";
    Keep("finished_page_focus");
    EXPECT_NE(Log().find("Install Path : " + typed), std::string::npos);
    EXPECT_TRUE(testing::PathExists(typed + "/" + kMainProgram));
    EXPECT_EQ(UninstallValue("InstallLocation"), typed);

    Keys({"Return"});
    EXPECT_EQ(setup_->Wait(30s), std::optional<int>(0));
    EXPECT_NE(Log().find("OnBtnInstall(AfterInstall)"), std::string::npos);
}

// Escape during the download asks the quit question as the close button does. In the question
// Escape gives the safe answer, "No", and the download goes on; Tab moves the focus to "Yes" and
// Enter gives it: the setup ends with nothing registered.
TEST_F(PersonLikeInstallTest, EscapeAsksWhileDownloadingAndKeysAnswerTheQuestion) {
    AddDemoMirrors(MirrorSettings::Fault().RateLimit(200));
    ASSERT_TRUE(farm_.Start()) << farm_.Error();
    ASSERT_TRUE(Start());
    ASSERT_TRUE(WaitForLog("Url : ", 10s));
    std::string box;
    const auto askToClose = [&] {
        Keys({"Escape"});
        return testing::WaitUntil([&] { return !(box = WindowTitled("Norvik")).empty(); }, 5s,
                                  100ms);
    };
    ASSERT_TRUE(askToClose()) << "the close question";
    Keys(box, {"Escape"});
    ASSERT_TRUE(testing::WaitUntil([&] { return WindowTitled("Norvik").empty(); }, 5s, 100ms));
    EXPECT_EQ(setup_->Wait(1s), std::nullopt) << "No keeps the setup";

    ASSERT_TRUE(askToClose());
    const WindowPlace place = display_.PlaceOf(box);
    Keys(box, {"Tab"});
    const auto ringOnYes = [&] {
        const std::unique_ptr<PixelSurface> screen = display_.Screenshot();
        return screen && screen->Pixel(place.x + 200 - 4, place.y + 183) == kRing;
    };
    ASSERT_TRUE(testing::WaitUntil(ringOnYes, 5s, 50ms)) << "the ring round Yes";
    Keep("question_focus");
    Keys(box, {"Return"});
    EXPECT_EQ(setup_->Wait(30s), std::optional<int>(0));
    EXPECT_EQ(Log().find("Download Finish Result"), std::string::npos);
    EXPECT_TRUE(UninstallValue("UninstallString").empty());
}

// A screen reader on the accessibility bus finds the first page's controls by role and by the
// text they show, with their states and actions, and no shadow window; it hears the countdown,
// presses "Custom" and the main button through their actions, hears the download's percentage
// and finds the finished page's start button.
TEST_F(PersonLikeInstallTest, ScreenReaderFindsThePagesControlsAndPressesThem) {
    ASSERT_TRUE(testing::PathExists("/usr/bin/xcompmgr")) << "tools/build.sh installs xcompmgr";
    testing::WriteTextFile(user_.Documents() + "/QixDebugConfig.ini", "[root]\n");
    AddDemoMirrors(MirrorSettings::Fault().RateLimit(200000));
    ASSERT_TRUE(farm_.Start()) << farm_.Error();
    ASSERT_TRUE(UseAccessibilityBus());
    ChildProcess compositor({"/usr/bin/xcompmgr"}, {{"DISPLAY", display_.Name()}});
    ASSERT_TRUE(compositor.Started()) << "so that the window casts its shadow";
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(testing::WaitUntil([&] { return SetupWindows().size() == 2; }, 5s, 100ms))
        << "the window and its shadow";

    const nlohmann::json tree = AccessibleTree();
    ASSERT_TRUE(tree.is_array());
    testing::WriteTextFile(std::string(NORVIK_E2E_ARTIFACT_DIR) + "/first_page_tree.txt",
                           TreeText(tree));
    int frames = 0;
    for (const nlohmann::json& node : tree) {
        frames += node.value("role", "") == "frame" ? 1 : 0;
    }
    EXPECT_EQ(frames, 1) << "the shadow is no window of its own to a screen reader";
    EXPECT_NE(FindAccessible(tree, "frame", "Norvik Zentaro Downloader Installer"), nullptr);
    const nlohmann::json* install = FindAccessible(tree, "push button", "Click to Install");
    ASSERT_NE(install, nullptr);
    EXPECT_EQ((*install)["actions"], nlohmann::json::array({"click"}));
    for (const char* state : {"focusable", "focused", "sensitive", "showing"}) {
        EXPECT_TRUE(HasState(install, state)) << state;
    }
    EXPECT_EQ((*install)["extents"],
              nlohmann::json::array({place_.x + 191, place_.y + 354, 240, 40}));
    const nlohmann::json* custom = FindAccessible(tree, "check box", "Custom");
    EXPECT_TRUE(HasState(custom, "checkable"));
    EXPECT_FALSE(HasState(custom, "checked"));
    EXPECT_NE(FindAccessible(tree, "push button", "Close"), nullptr);
    EXPECT_NE(FindAccessible(tree, "push button", "Minimize"), nullptr);

    // The countdown is read out as it changes.
    std::set<std::string> heard;
    for (const nlohmann::json& event : HeardEvents(4.5, "object:announcement")) {
        heard.insert(event.value("data", ""));
    }
    EXPECT_GE(heard.size(), 2u);
    for (const std::string& text : heard) {
        EXPECT_EQ(text.rfind("Installation will start automatically in ", 0), 0u) << text;
    }

    ASSERT_TRUE(PressThroughScreenReader("check box", "Custom"));
    ASSERT_TRUE(
        testing::WaitUntil([&] { return display_.PlaceOf(window_).height == 580; }, 5s, 100ms));
    const nlohmann::json options = AccessibleTree();
    EXPECT_TRUE(HasState(FindAccessible(options, "check box", "Custom"), "checked"));
    EXPECT_TRUE(HasState(FindAccessible(options, "check box", "Accept"), "checked"));
    EXPECT_NE(FindAccessible(options, "link", "User License Agreement"), nullptr);
    EXPECT_NE(FindAccessible(options, "push button", "Browse"), nullptr);
    EXPECT_TRUE(
        HasState(FindAccessible(options, "check box", "Create a desktop shortcut"), "checked"));

    ASSERT_TRUE(PressThroughScreenReader("push button", "Click to Install"));
    std::set<int> percentages;
    const nlohmann::json valueEvents = HeardEvents(4, "object:property-change:accessible-value");
    for (const nlohmann::json& event : valueEvents) {
        if (event.value("role", "") == "progress bar") {
            percentages.insert(static_cast<int>(event.value("value", -1.0)));
        }
    }
    EXPECT_GE(percentages.size(), 2u)
        << "the download's percentage is heard as it grows: " << valueEvents.dump();
    ASSERT_TRUE(WaitForFinishedPage());
    const nlohmann::json finished = AccessibleTree();
    EXPECT_TRUE(HasState(FindAccessible(finished, "push button", "Start Norvik Zentaro Downloader"),
                         "sensitive"));
    ASSERT_TRUE(PressThroughScreenReader("push button", "Close"));
    EXPECT_EQ(setup_->Wait(30s), std::optional<int>(0));
}

}  // namespace
}  // namespace norvik
