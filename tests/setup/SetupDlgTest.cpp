// The setup window's controller on the headless window host: its stages and their changes, the
// countdown, the checks before an install, the options area, the close rules and the pages the
// paint thread draws. The install sequence behind the main button is played by each test.
#include "setup/SetupDlg.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "download/DownloadTypes.h"
#include "norvik/DeploymentSettings.h"
#include "platform/StatusCodes.h"
#include "platform/TextCodec.h"
#include "platform/window/DrawContext.h"
#include "platform/window/TextFormat.h"
#include "setup/ClientIds.h"
#include "system/CMyRegKey.h"
#include "system/UninstallItem.h"
#include "system/WebAddressOpener.h"
#include "telemetry/ServiceAddress.h"
#include "tests/support/LogCapture.h"
#include "tests/support/ReportService.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TestDesktopUser.h"
#include "tests/support/Waiting.h"
#include "tests/ui/UiTestSupport.h"
#include "text/Localization.h"
#include "ui/DialogRunner.h"
#include "ui/SkinBitmap.h"
#include "ui/SkinMessageBox.h"
#include "ui/StaticCtrl.h"

namespace norvik {
namespace {

using namespace std::chrono_literals;

// This is the pixel the tests expect at the main button's left edge, (191, 374), once the button
// has been painted. The first page and the retry page both show it.
constexpr std::uint32_t kAmber = 0x00F18F04;
// This is the pixel of the band around the button, seen at (190, 374) just left of it and at (5,
// 340) on the finished page. It also shows at (470, 370) while no focus ring is drawn.
constexpr std::uint32_t kBottomBand = 0x00F7FBFD;
// This is the pixel expected at (300, 560). That point lies in the strip the window gains when it
// grows from 405 to 580 rows, so it shows the options area has been drawn.
constexpr std::uint32_t kOptionsBack = 0x00FCFEFF;

// This fixture gives each test a temporary home, a log capture and system probes that read the
// fixture's atomics. It plays the install through installPlay and records every message box the
// window opens. The probe answers are atomic so the test body can write them while the window's
// own threads read them.
class SetupWindowTest : public ::testing::Test {
  protected:
    // user_ is built from folder_'s path, so folder_ has to be declared before user_. Members are
    // initialised in declaration order, and a reordering would hand user_ an empty path.
    SetupWindowTest() : user_(folder_.Path()) {
        // English is set here so that the window texts the tests compare are the English ones. The
        // screen-reader test sets another language before making each of its windows.
        user_.Environment().Set("LC_ALL", "en_US.UTF-8");
        // Each probe reads its atomic only when it is called. A window made before a test changes
        // is64BitOs_, supported_ or freeMb_ still sees the new value, and the refusal and retry
        // tests rely on that.
        hooks_.probes.is64BitOs = [this] { return is64BitOs_.load(); };
        hooks_.probes.isSupportedSystem = [this] { return supported_.load(); };
        hooks_.probes.freeSpaceMb = [this](const std::wstring&) { return freeMb_.load(); };
        // With no pause at the close, the window has ended by the time RequestClose or a close
        // click returns. The tests check Ended() right after those calls.
        hooks_.closeDelay = 0ms;
        // A null maker means no statistics are recorded. ReportTo replaces it for the tests that
        // read the reports.
        hooks_.statisticsMaker = [](const StatisticsCreation&) { return nullptr; };
    }

    // A window with the hooks as they are now: the test's probes, no pause at the close and no
    // statistics record unless the test says otherwise.
    std::unique_ptr<SetupDlg> MakeWindow() { return std::make_unique<SetupDlg>(hooks_); }
    // The fixture's own window, made with the hooks at its first use.
    SetupDlg& Window() {
        // The window is made on first use, so PlayInstall, ReportTo and other hook changes must
        // come before the first call to Window(), Page(), State() or Run(drive).
        if (!window_) {
            window_ = MakeWindow();
        }
        return *window_;
    }
    // Each call takes a fresh copy of the state. StateOf serves the windows a test makes itself
    // with MakeWindow, which the fixture's Window() does not reach.
    static SetupWindowState StateOf(SetupDlg& window) { return window.Screen().State().Get(); }
    SetupWindowState State() { return StateOf(Window()); }
    SetupPage& Page() { return Window().Screen().Page(); }

    // The windows made from now on post their statistics to the recording service.
    void ReportTo(const testing::ReportService& service) {
        // The maker captures the service by reference, so the service must outlive every window
        // made after this call. The tests declare it before Run for that reason.
        hooks_.statisticsMaker = [&service](StatisticsCreation creation) {
            creation.reportUrl = service.Url(kStatisticsReportPath);
            return std::make_unique<InstallStatistics>(creation);
        };
    }

    // The report of the status other than "start" that the service received (the final one).
    static nlohmann::json FinalReport(const testing::ReportService& service) {
        // This waits up to 10 s for two requests and returns the first one whose status is not
        // "start". If no such report arrives, it returns a null value.
        for (const testing::CapturedRequest& request : service.WaitForRequests(2, 10s)) {
            const std::string text =
                testing::FindPart(testing::MultipartParts(request), "json_data").content;
            // Parsing without exceptions turns a body that is not JSON into a discarded value.
            // is_object then rejects it and the loop moves on.
            nlohmann::json report = nlohmann::json::parse(text, nullptr, false);
            if (report.is_object() && report.value("install_status", "") != "start") {
                return report;
            }
        }
        return nlohmann::json();
    }

    // Runs a setup window; drive gets it on the UI thread once it shows. Every message box it
    // opens is kept (title and picture) and handed to answerBox.
    int Run(SetupDlg& setup, const std::function<void(HeadlessWindowHost&)>& drive) {
        // The window system is kept in system_ so that WaitFor can run the tasks posted to the UI
        // thread. The tests also read the platform message boxes and the folder chooser through
        // it.
        HeadlessWindowSystem& system = testing::InstallHeadlessWindows();
        system_ = &system;
        // Closing() reads this pointer from the install scripts, which run apart from the test
        // body. That is why running_ is atomic.
        running_ = &setup;
        HeadlessWindowHost* setupWindow = nullptr;
        // The first window shown is the setup window itself, and drive runs on it inside the modal
        // loop. Each later window counts as a message box: its title and a copy of its picture are
        // stored before answerBox_ answers it.
        system.SetShownHook([&](HeadlessWindowHost& window) {
            if (setupWindow == nullptr) {
                setupWindow = &window;
                drive(window);
                return;
            }
            boxTitles_.push_back(window.Title());
            boxPictures_.push_back(window.CopyPicture());
            answerBox_(window);
        });
        // This returns only after the window has ended, so everything in drive, including each
        // box's answer, happens within this call.
        return DialogBoxModal(setup, nullptr, kSetupDialogTemplate);
    }
    int Run(const std::function<void(HeadlessWindowHost&)>& drive) { return Run(Window(), drive); }

    // The windows made from now on play each install attempt with script, counting the runs.
    void PlayInstall(std::function<void(IInstallObserver&)> script) {
        // The wrapper counts every attempt, even when script is null. PlayInstall(nullptr)
        // therefore still lets a test wait for installRuns_ to reach 1.
        hooks_.installPlay = [this, script](IInstallObserver& observer) {
            // The count rises before the script runs. A script that blocks until the close is
            // still counted, and FailFirstDownload can read the attempt number from it.
            ++installRuns_;
            if (script) {
                script(observer);
            }
        };
    }
    // Whether the window the test runs is closing.
    bool Closing() const {
        // The pointer is loaded once so that the null check and the call use the same window.
        SetupDlg* running = running_;
        // The install scripts poll this to end their loops once the window starts closing. Without
        // it, an attempt that waits for the close would never finish.
        return running != nullptr && running->Screen().State().Closing();
    }

    // Waits for done; on the UI thread it runs what other threads posted there meanwhile, as the
    // window's loop would.
    bool WaitFor(const std::function<bool()>& done) {
        // This polls every 5 ms for at most 3 s and returns false on timeout. drive blocks the
        // window's message loop, so on the UI thread the pending tasks must be run here. Otherwise
        // anything another thread posts would never arrive and the condition could not become
        // true.
        return testing::WaitUntil(
            [&] {
                if (system_ != nullptr && system_->IsUiThread()) {
                    system_->RunPendingTasks();
                }
                return done();
            },
            3s, 5ms);
    }
    // The pixel must match exactly, and the call gives up after the 3 s of WaitFor.
    bool WaitForPixel(HeadlessWindowHost& window, int x, int y, std::uint32_t pixel) {
        return WaitFor([&] { return window.PixelAt(x, y) == pixel; });
    }

    // Whether the message box picture shows the key's text as the box draws its message.
    static bool BoxSays(const PixelSurface& box, TextKey key) {
        // This redraws the message as the box would: the same font, colour, word-breaking format
        // and bounds, on a white 420x210 picture. Only the message rectangle is then compared. A
        // different text, or the same text in another language, fails.
        TextFont font(L"微软雅黑", -14);
        StaticCtrl message(nullptr, 72, 36, 388, 156);
        message.SetFont(&font);
        message.SetForeColor(RGB(55, 55, 55));
        message.SetFormat(DT_EDITCONTROL | DT_WORDBREAK | DT_LEFT);
        message.SetText(GetLangText(key));
        auto expected = testing::FilledPicture(420, 210, testing::kWhite);
        {
            DrawContext dc(*expected);
            message.Draw(&dc);
        }
        // The loops cover x 72 to 387 and y 36 to 155, the bounds given to the message control.
        // Nothing outside the message, such as the buttons or the title, takes part.
        for (int y = 36; y < 156; ++y) {
            for (int x = 72; x < 388; ++x) {
                if (box.Pixel(x, y) != expected->Pixel(x, y)) {
                    return false;
                }
            }
        }
        return true;
    }

    // folder_ comes first because user_ takes its path.
    testing::TemporaryFolder folder_;
    testing::ScopedUserHome user_;
    testing::LogCapture log_;
    // By default the system is 64-bit, supported and has 100000 MB free, so every check passes
    // unless a test changes one of them.
    std::atomic<bool> is64BitOs_{true};
    std::atomic<bool> supported_{true};
    std::atomic<std::int64_t> freeMb_{100000};
    SetupHooks hooks_;
    // This is incremented by the install play and read by the test thread through WaitFor.
    std::atomic<int> installRuns_{0};
    HeadlessWindowSystem* system_ = nullptr;
    std::atomic<SetupDlg*> running_{nullptr};
    // By default each box is answered with Escape. Tests that need "Yes" replace this before the
    // box opens.
    std::function<void(HeadlessWindowHost&)> answerBox_ = [](HeadlessWindowHost& box) {
        box.PressKey(HostKey::Escape);
    };
    // This and boxPictures_ run in parallel, with one entry for each box opened after the setup
    // window.
    std::vector<std::wstring> boxTitles_;
    std::vector<std::unique_ptr<PixelSurface>> boxPictures_;
    std::unique_ptr<SetupDlg> window_;  // last: destroyed (and its threads stopped) first
};

// The expected origin assumes the headless screen is 1920x1080. The window is centred, so left =
// (1920 - 622) / 2 = 649 and top = (1080 - 405) / 2 = 337 in integer division.
TEST_F(SetupWindowTest, OpensCentredOnTheFirstPageWithTheProposedFolder) {
    testing::ReportService service;
    ASSERT_TRUE(service.Start()) << service.Error();
    ReportTo(service);
    const int result = Run([&](HeadlessWindowHost& window) {
        EXPECT_EQ(window.ClientWidth(), 622);
        EXPECT_EQ(window.ClientHeight(), 405);
        EXPECT_EQ(window.GetWindowRect().left, (1920 - 622) / 2);
        EXPECT_EQ(window.GetWindowRect().top, (1080 - 405) / 2);
        EXPECT_EQ(window.Title(), L"Norvik Zentaro Downloader Installer");
        EXPECT_TRUE(window.HasIcon());
        // A period of 1000 means the countdown timer fires once a second.
        EXPECT_EQ(window.TimerPeriod(1), 1000u);
        EXPECT_EQ(State().eInstall, BeforeInstall);
        EXPECT_EQ(State().workPhase, PhaseIdle);
        // Together with the next check, this places the button's left edge exactly at x = 191: the
        // button colour at 191 and the band colour at 190.
        EXPECT_TRUE(WaitForPixel(window, 191, 374, kAmber)) << "the main button is painted";
        EXPECT_EQ(window.PixelAt(190, 374), kBottomBand);
        // The proposed folder is the product folder under opt below the test user's system root.
        EXPECT_EQ(window.FindTextEntry()->GetText(),
                  ToWide(user_.SystemRootFolder() + "/opt/Norvik/Norvik Zentaro Downloader"));
        // The version label is filled in after the window shows, so the check waits for it.
        EXPECT_TRUE(WaitFor([&] {
            return Page().Ctrl().lblVersion->GetText() == L"1.1.0.7 official (13/07/2021)";
        }));
        window.RequestClose();
    });
    EXPECT_EQ(result, 0);
    // In this fresh home no setup flag has been written, and the window logs -1 for it.
    EXPECT_TRUE(
        log_.Has("Read Setup Cfg Flag : -1, root(Norvik Zentaro Downloader), "
                 "key(cfg_flag).\n"));
    // The box is read after Run has returned. The fixture's window still exists at that point, and
    // the desktop box starts ticked.
    EXPECT_TRUE(Page().Ctrl().chkDesktop->IsChecked());
    // The start report goes out on a thread of its own, so a quick close may overtake it.
    const std::vector<testing::CapturedRequest> reports = service.WaitForRequests(2, 10s);
    // Exactly two reports are expected: one start report and one final report.
    ASSERT_EQ(reports.size(), 2u) << "the start report and the final one";
    const auto isStart = [](const testing::CapturedRequest& request) {
        return testing::FindPart(testing::MultipartParts(request), "json_data")
                   .content.find("\"install_status\":\"start\"") != std::string::npos;
    };
    // Exactly one report carries "start", so FinalReport cannot pick up a second start report.
    EXPECT_EQ(std::count_if(reports.begin(), reports.end(), isStart), 1);
    // Closing from the first page, before any install, reports "cancel".
    EXPECT_EQ(FinalReport(service).value("install_status", ""), "cancel");
}

// The start report carries the product version even when the version text is read slowly: the
// report is built once the text is in.
TEST_F(SetupWindowTest, StartReportCarriesTheVersionEvenWhenItIsReadSlowly) {
    testing::ReportService service;
    ASSERT_TRUE(service.Start()) << service.Error();
    ReportTo(service);
    // The hook waits 800 ms before filling in the text and reports success by returning true. Both
    // reports must still carry the version, so neither may be built before the text is in.
    hooks_.versionText = [](std::string& text) {
        std::this_thread::sleep_for(800ms);
        text = "1.1.0.7 official (13/07/2021)";
        return true;
    };
    Run([&](HeadlessWindowHost& window) {
        EXPECT_TRUE(WaitFor([&] {
            return Page().Ctrl().lblVersion->GetText() == L"1.1.0.7 official (13/07/2021)";
        }));
        window.RequestClose();
    });
    const std::vector<testing::CapturedRequest> reports = service.WaitForRequests(2, 10s);
    ASSERT_EQ(reports.size(), 2u);
    // Every report is checked, whatever its status; the status is printed on failure.
    for (const testing::CapturedRequest& request : reports) {
        const nlohmann::json report = nlohmann::json::parse(
            testing::FindPart(testing::MultipartParts(request), "json_data").content, nullptr,
            false);
        EXPECT_EQ(report.value("app_version", ""), "1.1.0.7 official (13/07/2021)")
            << report.value("install_status", "");
    }
}

// The first tick shows 30, so tick n shows 31 - n. Tick 30 shows 1 with nothing started yet, and
// tick 31 shows 0, stops the timer and starts the install.
TEST_F(SetupWindowTest, CountdownInstallsByItselfOnThe31stTick) {
    testing::ReportService service;
    ASSERT_TRUE(service.Start()) << service.Error();
    ReportTo(service);
    PlayInstall(nullptr);
    Run([&](HeadlessWindowHost& window) {
        window.FireTimer(1);
        // The double space before "seconds" is part of the text the label shows.
        EXPECT_EQ(Page().Ctrl().lblCountdown->GetText(),
                  L"Installation will start automatically in 30  seconds.");
        for (int tick = 2; tick <= 30; ++tick) {
            window.FireTimer(1);
        }
        EXPECT_EQ(Page().Ctrl().lblCountdown->GetText(),
                  L"Installation will start automatically in 1  seconds.");
        EXPECT_EQ(State().eInstall, BeforeInstall);
        window.FireTimer(1);
        EXPECT_EQ(Page().Ctrl().lblCountdown->GetText(),
                  L"Installation will start automatically in 0  seconds.");
        // A period of 0 means the timer is no longer set.
        EXPECT_EQ(window.TimerPeriod(1), 0u) << "the countdown is over";
        EXPECT_EQ(State().eInstall, OnInstall);
        EXPECT_TRUE(Window().Screen().IsAnimationStarted());
        EXPECT_TRUE(WaitFor([&] { return installRuns_ == 1; }));
        window.RequestClose();
    });
    // The window logs eInstall 0 on the first page. It logs 1 while installing and 2 on the
    // finished page, as the other tests' logs show.
    EXPECT_TRUE(log_.Has("SetupDlg::OnBtnInstall, eInstall(0).\n"));
    EXPECT_TRUE(log_.Has("OnBtnInstall(OnInstall)"));
    // The close record: started by the countdown in the proposed folder, both boxes ticked.
    const nlohmann::json report = FinalReport(service);
    // The report values are strings. auto_install is "true" here only because the countdown, not a
    // click, started the install.
    EXPECT_EQ(report.value("auto_install", ""), "true");
    EXPECT_EQ(report.value("run_app", ""), "false");
    EXPECT_EQ(report.value("change_install_path", ""), "true");
    EXPECT_EQ(report.value("add_plan", ""), "true");
    EXPECT_EQ(report.value("create_desktop", ""), "true");
}

// The debug setting only ever shortens the countdown: the install starts on tick start + 1.
TEST_F(SetupWindowTest, TestCountdownSettingShortensTheCountdownOnly) {
    struct Case {
        const char* setting;
        int start;
    };
    PlayInstall(nullptr);
    for (const Case& c : {Case{"3", 3}, Case{"30", 30}, Case{"0", 30}, Case{"-4", 30},
                          Case{"31", 30}, Case{"600", 30}}) {
        // The debug file is written before each window is made, so each case's window sees only
        // its own setting.
        testing::WriteTextFile(user_.Documents() + "/QixDebugConfig.ini",
                               std::string("[root]\nsetup_test_countdown=") + c.setting + "\n");
        // Each case gets a fresh window because a window's countdown runs only once.
        const std::unique_ptr<SetupDlg> window = MakeWindow();
        Run(*window, [&](HeadlessWindowHost& host) {
            for (int tick = 1; tick <= c.start; ++tick) {
                host.FireTimer(1);
            }
            EXPECT_EQ(StateOf(*window).eInstall, BeforeInstall) << c.setting;
            host.FireTimer(1);
            EXPECT_EQ(StateOf(*window).eInstall, OnInstall) << c.setting;
            host.RequestClose();
        });
    }
}

// (540, 372) is the Custom box. Ticking it stops the countdown and grows the window from 405 to
// 580 rows downward. The top stays in place, and the folder entry becomes usable.
TEST_F(SetupWindowTest, CustomOpensTheOptionsAreaAndStopsTheCountdownForGood) {
    PlayInstall(nullptr);
    Run([&](HeadlessWindowHost& window) {
        window.FireTimer(1);
        window.Click(540, 372);
        EXPECT_TRUE(Page().Ctrl().chkCustom->IsChecked());
        EXPECT_EQ(window.TimerPeriod(1), 0u);
        EXPECT_EQ(window.ClientHeight(), 580);
        EXPECT_EQ(window.GetWindowRect().top, (1080 - 405) / 2) << "the window only grows";
        HeadlessTextEntry* entry = window.FindTextEntry();
        EXPECT_TRUE(entry->IsVisible());
        EXPECT_TRUE(entry->IsEnabled());
        EXPECT_FALSE(Page().Ctrl().lblCountdown->IsVisible());
        EXPECT_TRUE(WaitForPixel(window, 300, 560, kOptionsBack));
        // Typing a folder starts nothing; installRuns_ stays 0 at the end.
        entry->SetText(L"/srv/typed folder");

        // Unticking Custom shrinks the window back and hides and disables the entry. The stopped
        // countdown stays stopped, so FireTimer finds no timer and returns false.
        window.Click(540, 372);
        EXPECT_EQ(window.ClientHeight(), 405);
        EXPECT_FALSE(entry->IsVisible());
        EXPECT_FALSE(entry->IsEnabled());
        EXPECT_FALSE(window.FireTimer(1)) << "the countdown does not come back";
        window.RequestClose();
    });
    EXPECT_EQ(installRuns_, 0);
}

// The licence box sits at (50, 433), below the 405 rows of the closed page, so the options must be
// opened first. The box starts ticked, and the first click clears it.
TEST_F(SetupWindowTest, LicenceBoxEnablesTheMainButtonButNotTheCountdown) {
    PlayInstall(nullptr);
    Run([&](HeadlessWindowHost& window) {
        window.Click(540, 372);
        window.Click(50, 433);
        EXPECT_FALSE(Page().Ctrl().chkAccept->IsChecked());
        EXPECT_FALSE(Page().Ctrl().btnInstall->IsEnabled());
        // This click lands on the main button, which is disabled while the licence box is cleared.
        window.Click(311, 374);
        EXPECT_EQ(State().eInstall, BeforeInstall) << "a disabled button takes no click";
        window.Click(50, 433);
        EXPECT_TRUE(Page().Ctrl().btnInstall->IsEnabled());
        window.RequestClose();
    });

    // Without opening the area: the box cleared by its command, the countdown still installs.
    const std::unique_ptr<SetupDlg> second = MakeWindow();
    Run(*second, [&](HeadlessWindowHost& window) {
        // The command toggles the licence box without the options area being open. The main button
        // is disabled, yet the 31 ticks below still start the install.
        second->SendMessage(WM_COMMAND, kCmdAccept, 0);
        EXPECT_FALSE(second->Screen().Page().Ctrl().btnInstall->IsEnabled());
        for (int tick = 0; tick < 31; ++tick) {
            window.FireTimer(1);
        }
        EXPECT_EQ(StateOf(*second).eInstall, OnInstall);
        EXPECT_TRUE(WaitFor([&] { return installRuns_ == 1; }));
        window.RequestClose();
    });
}

// Each case sets up one failing condition and clicks the main button. Exactly one box must open
// with the expected title and text, the install must not start, and the countdown must stay
// stopped.
TEST_F(SetupWindowTest, RefusalsShowTheirBoxAndKeepTheFirstPage) {
    struct Case {
        const char* name;
        std::function<void(SetupDlg&)> arrange;
        const wchar_t* title;
        TextKey text;
        bool productIs64Bit;
    };
    // operator/ of the temporary folder gives a string path. A regular file is placed there so
    // that nothing below it can be made as a folder.
    const std::string fileInTheWay = folder_ / "file";
    testing::WriteTextFile(fileInTheWay, "not a folder");
    const Case cases[] = {
        {"64-bit product on a 32-bit system", [&](SetupDlg&) { is64BitOs_ = false; }, L"Quillix",
         TXT_NEED_64BIT, true},
        {"system too old", [&](SetupDlg&) { supported_ = false; }, L"Quillix", TXT_NO_VISTA, false},
        {"folder cannot be made",
         [&](SetupDlg& window) {
             window.Screen().Page().Ctrl().editFolder->SetText(ToWide(fileInTheWay + "/program"));
         },
         L"Norvik Zentaro Downloader", TXT_PATH_INVALID, false},
        {"folder not a whole path",
         [&](SetupDlg& window) {
             window.Screen().Page().Ctrl().editFolder->SetText(L"Programs/Norvik");
         },
         L"Norvik Zentaro Downloader", TXT_PATH_INVALID, false},
        {"exactly 256 MB free", [&](SetupDlg&) { freeMb_ = 256; }, L"Quillix", TXT_NO_SPACE, false},
        {"the root folder",
         [&](SetupDlg& window) { window.Screen().Page().Ctrl().editFolder->SetText(L"/"); },
         L"Norvik Zentaro Downloader", TXT_PATH_INVALID, false},
        {"a home folder",
         [&](SetupDlg& window) {
             window.Screen().Page().Ctrl().editFolder->SetText(ToWide(user_.Home()));
         },
         L"Norvik Zentaro Downloader", TXT_PATH_INVALID, false},
        {"a folder holding a home, named through a link",
         [&](SetupDlg& window) {
             // The link points at folder_, which holds the test user's home because user_ was made
             // from that path. The trailing slash makes the path name the folder through the link.
             symlink(folder_.Path().c_str(), (folder_ / "link").c_str());
             window.Screen().Page().Ctrl().editFolder->SetText(ToWide(folder_ / "link/"));
         },
         L"Norvik Zentaro Downloader", TXT_PATH_INVALID, false},
    };
    PlayInstall(nullptr);
    // The default profile is copied once and restored before every case. The 64-bit change made by
    // CreateProductInfo for the first case therefore does not carry over into later cases.
    const ProductInfoHolder product32 = hooks_.profile;
    for (const Case& c : cases) {
        hooks_.profile = product32;
        if (c.productIs64Bit) {
            ASSERT_EQ(CreateProductInfo(hooks_.profile, 1), S_OK);
        }
        const std::unique_ptr<SetupDlg> window = MakeWindow();
        // These resets come after MakeWindow but still reach the window, because the probes read
        // the atomics at call time. The arrange step then changes one of them.
        is64BitOs_ = true;
        supported_ = true;
        freeMb_ = 100000;
        // Both lists are cleared so that the box count and pictures belong to this case alone.
        boxTitles_.clear();
        boxPictures_.clear();
        Run(*window, [&](HeadlessWindowHost& shown) {
            c.arrange(*window);
            // (311, 374) is on the main button, as in the other tests.
            shown.Click(311, 374);
            EXPECT_EQ(StateOf(*window).eInstall, BeforeInstall) << c.name;
            EXPECT_EQ(shown.TimerPeriod(1), 0u) << c.name << ": the countdown stays stopped";
            shown.RequestClose();
        });
        EXPECT_EQ(installRuns_, 0) << c.name;
        ASSERT_EQ(boxTitles_.size(), 1u) << c.name;
        EXPECT_EQ(boxTitles_[0], c.title) << c.name;
        EXPECT_TRUE(BoxSays(*boxPictures_[0], c.text)) << c.name;
    }

    // 256 MB free was refused above and 257 is accepted, so the free space must exceed 256 MB.
    // This run uses the fixture's own window with the default profile.
    hooks_.profile = product32;
    freeMb_ = 257;
    boxTitles_.clear();
    Run([&](HeadlessWindowHost& window) {
        window.Click(311, 374);
        EXPECT_EQ(State().eInstall, OnInstall) << "257 MB free is enough";
        EXPECT_TRUE(WaitFor([&] { return installRuns_ == 1; }));
        window.RequestClose();
    });
    EXPECT_TRUE(boxTitles_.empty());
}

// Enter presses the control that has the focus, the main button as the page opens; Escape takes
// the close button's path, which on the first page closes without a question.
TEST_F(SetupWindowTest, EnterPressesTheFocusedMainButtonAndEscapeClosesTheFirstPage) {
    // On the first page, Escape ends the window at once without a box.
    Run([&](HeadlessWindowHost& window) {
        EXPECT_TRUE(window.PressKey(HostKey::Escape));
        EXPECT_TRUE(window.Ended());
    });
    EXPECT_TRUE(boxTitles_.empty()) << "no question on the first page";

    PlayInstall(nullptr);
    const std::unique_ptr<SetupDlg> second = MakeWindow();
    Run(*second, [&](HeadlessWindowHost& window) {
        // The main button has the focus as the page opens, so Enter starts the install. The window
        // stays open.
        EXPECT_TRUE(window.PressKey(HostKey::Enter));
        EXPECT_EQ(StateOf(*second).eInstall, OnInstall);
        EXPECT_TRUE(WaitFor([&] { return installRuns_ == 1; }));
        EXPECT_FALSE(window.Ended());
        window.RequestClose();
    });
}

// The accessible item that has the focus; 0 for none.
int FocusedItem(const HeadlessWindowHost& window) {
    // This returns the key of the first focused item. Both "no focus" and the folder entry give 0,
    // so the test tells them apart with FocusedChild.
    for (const AccessibleItem& item : window.AccessibleItems()) {
        if (item.focused) {
            return item.key;
        }
    }
    return 0;
}

// The keyboard's way through the page: the main button, the licence box and link, "Custom",
// and while the options show the folder entry, the browse button and the desktop box; hidden and
// disabled controls are passed over. Space presses the focused control, and the focus ring
// shows from the first key on.
TEST_F(SetupWindowTest, TabWalksThePageInItsOrderAndSpacePressesTheFocusedControl) {
    // This is the pixel drawn by the focus ring. It is checked at (470, 370) around Custom and at
    // (115, 430) around the link.
    constexpr std::uint32_t kRing = 0x004A47B5;
    testing::ReportService service;
    ASSERT_TRUE(service.Start()) << service.Error();
    ReportTo(service);
    PlayInstall(nullptr);
    Run([&](HeadlessWindowHost& window) {
        SetupPage& page = Page();
        EXPECT_TRUE(WaitFor([&] { return FocusedItem(window) == kCmdInstall; }))
            << "the main button has the focus as the page opens";
        // Before any key is pressed, the point where the ring would be shows the band colour.
        EXPECT_TRUE(WaitForPixel(window, 470, 370, kBottomBand)) << "no ring before a key";
        struct Step {
            HostKey key;
            int focused;  // 0: the folder entry
        };
        // This is a trace. The licence controls are hidden at first, so Tab goes from the main
        // button to Custom. After the desktop box, Tab wraps round to the still enabled main
        // button. Clearing the licence box disables that button, so BackTab from the licence box
        // skips it and lands on the desktop box.
        const Step steps[] = {
            {HostKey::Tab, kCmdCustom},    // the licence box and link are hidden
            {HostKey::Space, kCmdCustom},  // opens the options
            {HostKey::Tab, 0},
            {HostKey::Tab, kCmdBrowse},
            {HostKey::Tab, kCmdDesktop},
            {HostKey::Space, kCmdDesktop},  // clears the box
            {HostKey::Tab, kCmdInstall},    // round the end
            {HostKey::Tab, kCmdAccept},
            {HostKey::Space, kCmdAccept},  // clears the licence box: the main button is disabled
            {HostKey::BackTab, kCmdDesktop},
            {HostKey::Tab, kCmdAccept},
            {HostKey::Tab, kCmdLicense},
        };
        for (const Step& step : steps) {
            EXPECT_TRUE(window.PressKey(step.key)) << step.focused;
            // Only the folder entry is a real child with keyboard focus. The other controls are
            // drawn by the window, so their focus shows only in the accessible items.
            if (step.focused == 0) {
                EXPECT_EQ(window.FocusedChild(), page.Ctrl().editFolder);
            } else {
                EXPECT_EQ(window.FocusedChild(), nullptr) << step.focused;
                EXPECT_TRUE(WaitFor([&] { return FocusedItem(window) == step.focused; }))
                    << step.focused;
            }
            if (step.focused == kCmdCustom) {
                EXPECT_TRUE(WaitForPixel(window, 470, 370, kRing)) << "the ring round Custom";
            }
        }
        EXPECT_TRUE(page.Ctrl().chkCustom->IsChecked());
        EXPECT_EQ(window.ClientHeight(), 580);
        EXPECT_FALSE(page.Ctrl().chkDesktop->IsChecked());
        EXPECT_FALSE(page.Ctrl().btnInstall->IsEnabled());
        // 44 + 75 - 4 is 115, the point on the link's ring that is checked.
        EXPECT_TRUE(WaitForPixel(window, 44 + 75 - 4, 430, kRing)) << "the ring round the link";
        window.RequestClose();
    });
    EXPECT_EQ(installRuns_, 0);
    // The Space press that cleared the desktop box made the report's create_desktop "false".
    EXPECT_EQ(FinalReport(service).value("create_desktop", ""), "false")
        << "the desktop flag followed the box";
}

// A screen reader finds the page's controls by role and by the text they show in the chosen
// language, reads their states, hears the countdown and presses them through their action.
TEST_F(SetupWindowTest, ScreenReaderSeesThePageInTheChosenLanguageAndPressesItsControls) {
    struct Case {
        const char* locale;
        const wchar_t* mainButton;
    };
    for (const Case& c :
         {Case{"en_US.UTF-8", L"Click to Install"}, Case{"de_DE.UTF-8", L"Installieren"}}) {
        // The language is changed before MakeWindow, so each case's window shows its texts in that
        // language.
        user_.Environment().Set("LC_ALL", c.locale);
        PlayInstall(nullptr);
        const std::unique_ptr<SetupDlg> window = MakeWindow();
        Run(*window, [&](HeadlessWindowHost& host) {
            // An absent key yields a default item, whose empty name and cleared flags make the
            // checks fail rather than the test stop.
            const auto item = [&host](int key) {
                for (const AccessibleItem& found : host.AccessibleItems()) {
                    if (found.key == key) {
                        return found;
                    }
                }
                return AccessibleItem{};
            };
            // One tick is fired so that the countdown label has a text to look for.
            host.FireTimer(1);
            ASSERT_TRUE(WaitFor([&] { return item(kCmdInstall).name == c.mainButton; }))
                << c.locale;
            const AccessibleItem main = item(kCmdInstall);
            EXPECT_EQ(main.role, AccessibleRole::PushButton);
            EXPECT_TRUE(main.pressable && main.sensitive && main.focusable && main.focused);
            const AccessibleItem custom = item(kCmdCustom);
            EXPECT_EQ(custom.role, AccessibleRole::CheckBox);
            EXPECT_EQ(custom.name, GetLangText(TXT_CUSTOM));
            EXPECT_FALSE(custom.checked);
            EXPECT_EQ(item(kCmdClose).name, L"Close");
            EXPECT_EQ(item(kCmdMinimize).name, L"Minimize");
            // The text is read once. No further tick fires during the wait, so the live label must
            // show exactly this text.
            const std::wstring countdown = window->Screen().Page().Ctrl().lblCountdown->GetText();
            EXPECT_TRUE(WaitFor([&] {
                const std::vector<AccessibleItem> items = host.AccessibleItems();
                return std::any_of(items.begin(), items.end(), [&](const AccessibleItem& label) {
                    return label.role == AccessibleRole::Label && label.name == countdown &&
                           label.live;
                });
            })) << c.locale
                << ": the countdown is read out";
            // Every item must have a name; a picture with no text does not appear as an item at
            // all.
            for (const AccessibleItem& shown : host.AccessibleItems()) {
                EXPECT_FALSE(shown.name.empty()) << "a picture alone is left out";
            }

            // Pressing Custom through its action does what the click does: the window grows to 580
            // rows.
            EXPECT_TRUE(host.PressAccessible(kCmdCustom));
            EXPECT_EQ(host.ClientHeight(), 580);
            EXPECT_TRUE(WaitFor([&] { return item(kCmdCustom).checked; }));
            const AccessibleItem accept = item(kCmdAccept);
            EXPECT_EQ(accept.role, AccessibleRole::CheckBox);
            EXPECT_TRUE(accept.checked);
            EXPECT_EQ(item(kCmdLicense).role, AccessibleRole::Link);
            EXPECT_EQ(item(kCmdLicense).name, GetLangText(TXT_LICENSE));
            EXPECT_EQ(item(kCmdBrowse).name, L"Browse");
            // This clears the licence box, which starts ticked. The main button loses sensitivity,
            // and pressing it then fails.
            EXPECT_TRUE(host.PressAccessible(kCmdAccept));
            EXPECT_TRUE(WaitFor([&] { return !item(kCmdInstall).sensitive; }));
            EXPECT_FALSE(host.PressAccessible(kCmdInstall)) << "a disabled button takes no press";
            host.RequestClose();
        });
    }
    EXPECT_EQ(installRuns_, 0);
}

// Stays in the phase until the window closes, as a long download or unpack does; a download
// may first report that it has ended.
std::function<void(IInstallObserver&)> WorkUntilClosed(InstallPhase phase,
                                                       std::atomic<bool>& working,
                                                       const std::function<bool()>& closing,
                                                       bool downloadEnded = false) {
    // working is captured by reference, so the caller's atomic must outlive the script. closing is
    // copied into the closure.
    return [phase, &working, closing, downloadEnded](IInstallObserver& observer) {
        observer.OnPhase(phase);
        if (downloadEnded) {
            observer.OnPhase(InstallPhase::DownloadEnded);
        }
        // This is set only after the phases have been reported. When the test sees it, the window
        // has been told the phase, though it may still need the posted tasks run.
        working = true;
        // Without this loop the attempt would end and the phase would move on before the close is
        // tried.
        while (!closing()) {
            std::this_thread::sleep_for(5ms);
        }
    };
}

// The quit question comes only while a download or an unpack runs; "No" keeps everything
// running, and the final report carries the first answer given.
TEST_F(SetupWindowTest, CloseAsksOnlyWhileDownloadingOrInstalling) {
    // Only a running download and an unpack ask before closing. An ended download and a finished
    // install close at once. closeApp is the phase joined with the first answer, for example
    // "downloading_no" for a first "No" followed by "Yes".
    struct Case {
        const char* name;
        InstallPhase phase;
        bool downloadEnded;
        bool answerNoFirst;
        const char* closeApp;  // nullptr: no question, no "close_app"
        bool byKeys = false;   // Escape asks; Escape answers "No", Tab and Enter "Yes"
    };
    const Case cases[] = {
        {"downloading", InstallPhase::Downloading, false, true, "downloading_no"},
        {"installing", InstallPhase::Unpacking, false, false, "installing_yes"},
        {"download ended", InstallPhase::Downloading, true, false, nullptr},
        {"finished", InstallPhase::Done, false, false, nullptr},
        {"downloading, by keys", InstallPhase::Downloading, false, true, "downloading_no", true},
        {"installing, by keys", InstallPhase::Unpacking, false, false, "installing_yes", true},
        {"finished, by keys", InstallPhase::Done, false, false, nullptr, true},
    };
    for (const Case& c : cases) {
        testing::ReportService service;
        ASSERT_TRUE(service.Start()) << service.Error();
        ReportTo(service);
        std::atomic<bool> working{false};
        PlayInstall(WorkUntilClosed(
            c.phase, working, [this] { return Closing(); }, c.downloadEnded));
        const std::unique_ptr<SetupDlg> window = MakeWindow();
        boxTitles_.clear();
        boxPictures_.clear();
        // answerYes starts as the opposite of answerNoFirst and is set to true after the first
        // "No". A second question is then answered "Yes", and the window can end.
        bool answerYes = !c.answerNoFirst;
        answerBox_ = [&](HeadlessWindowHost& box) {
            if (!c.byKeys) {
                // (250, 183) and (360, 183) are where this test clicks "Yes" and "No" on the box.
                box.Click(answerYes ? 250 : 360, 183);
            } else if (answerYes) {
                box.PressKey(HostKey::Tab);
                box.PressKey(HostKey::Enter);
            } else {
                box.PressKey(HostKey::Escape);
            }
        };
        Run(*window, [&](HeadlessWindowHost& shown) {
            const auto askToClose = [&] {
                if (c.byKeys) {
                    shown.PressKey(HostKey::Escape);
                } else {
                    shown.RequestClose();
                }
            };
            shown.Click(311, 374);
            ASSERT_TRUE(WaitFor([&] { return working.load(); })) << c.name;
            // The phase posted by the script is run through here, so the window knows it is
            // downloading or unpacking before the close request is judged.
            system_->RunPendingTasks();
            if (c.answerNoFirst) {
                askToClose();
                EXPECT_FALSE(shown.Ended()) << c.name << ": \"No\" keeps the window";
                EXPECT_FALSE(window->Screen().State().Closing())
                    << c.name << ": and the work goes on";
                answerYes = true;
            }
            askToClose();
            EXPECT_TRUE(shown.Ended()) << c.name;
        });
        // No expected closeApp means 0 questions, a first "No" means 2, and otherwise 1. For
        // example, "downloading" expects two boxes.
        const std::size_t questions = c.closeApp == nullptr ? 0 : c.answerNoFirst ? 2 : 1;
        EXPECT_EQ(boxTitles_.size(), questions) << c.name;
        // Every box recorded must show the quit question's text.
        for (const auto& picture : boxPictures_) {
            EXPECT_TRUE(BoxSays(*picture, TXT_QUIT_CONFIRM)) << c.name;
        }
        const nlohmann::json report = FinalReport(service);
        ASSERT_TRUE(report.is_object()) << c.name;
        if (c.closeApp != nullptr) {
            EXPECT_EQ(report.value("close_app", ""), c.closeApp) << c.name;
        } else {
            EXPECT_FALSE(report.contains("close_app")) << c.name;
        }
    }
}

TEST_F(SetupWindowTest, MainButtonCommandWhileWorkingIsIgnored) {
    std::atomic<bool> working{false};
    PlayInstall(WorkUntilClosed(InstallPhase::Downloading, working, [this] { return Closing(); }));
    Run([&](HeadlessWindowHost& window) {
        window.Click(311, 374);
        ASSERT_TRUE(WaitFor([&] { return working.load(); }));
        // The command arrives while the first attempt works. The state stays OnInstall and no
        // second attempt starts, so installRuns_ ends at 1.
        Window().SendMessage(WM_COMMAND, kCmdInstall, 0);
        EXPECT_EQ(State().eInstall, OnInstall);
        // The answer is set before the close so that the quit question gets "Yes". The window then
        // ends, and Closing() releases the script.
        answerBox_ = [](HeadlessWindowHost& box) { box.Click(250, 183); };
        window.RequestClose();
    });
    EXPECT_EQ(installRuns_, 1);
    EXPECT_TRUE(log_.Has("SetupDlg::OnBtnInstall, eInstall(1).\n"));
    EXPECT_TRUE(log_.Has("OnBtnInstall(what ?\?\?)"));
}

// A failed download as the install sequence reports it, after its own waits (by then the frame
// thread has drawn its still frames and waits for the paint).
std::function<void(IInstallObserver&)> FailFirstDownload(std::atomic<int>& runs) {
    // installRuns_ has already been raised when the script runs. The first attempt therefore sees
    // 1 and fails its download, while every later attempt does nothing and ends at once.
    return [&runs](IInstallObserver& observer) {
        if (runs == 1) {
            observer.OnPhase(InstallPhase::Downloading);
            std::this_thread::sleep_for(1200ms);
            observer.OnPhase(InstallPhase::DownloadEnded);
            // A download that has ended and then offers a retry turns the window to the retry
            // page.
            observer.OnRetryOffered();
        }
    };
}

TEST_F(SetupWindowTest, FailedDownloadShowsTheRetryPage) {
    PlayInstall(FailFirstDownload(installRuns_));
    Run([&](HeadlessWindowHost& window) {
        window.Click(311, 374);
        ASSERT_TRUE(WaitFor([&] { return State().eInstall == RetryInstall; }));
        // The skin picture loaded here is drawn with its top-left corner at (156, 22). Its pixel
        // (300, 20) must therefore show at (456, 42).
        const BitmapHandle retry = LoadSkinBitmap(182);
        EXPECT_TRUE(WaitForPixel(window, 156 + 300, 22 + 20, retry->Pixel(300, 20)));
        EXPECT_EQ(Page().Ctrl().btnInstall->GetText(), L"Try Again");
        EXPECT_TRUE(WaitForPixel(window, 191, 374, kAmber));
        // The close button's picture sits with its corner at (600, 0), so its pixel (8, 10) shows
        // at (608, 10).
        EXPECT_EQ(window.PixelAt(608, 10), LoadSkinBitmap(140)->Pixel(8, 10));
        window.RequestClose();
        // The retry page closes at once, as the first page does.
        EXPECT_TRUE(window.Ended()) << "the retry page closes without a question";
    });
    EXPECT_EQ(installRuns_, 1);
}

TEST_F(SetupWindowTest, TryAgainRunsTheChecksAndANewAttempt) {
    PlayInstall(FailFirstDownload(installRuns_));
    Run([&](HeadlessWindowHost& window) {
        window.Click(311, 374);
        ASSERT_TRUE(WaitFor([&] {
            // The wait also covers the button being shown, because on the retry page the button
            // appears some time after the state changes.
            return State().eInstall == RetryInstall && Page().Ctrl().btnInstall->IsVisible();
        }));
        // With only 10 MB free the checks refuse the retry, and that box is the only one counted
        // at the end. With the space restored, the second attempt starts and hides the button.
        freeMb_ = 10;
        window.Click(311, 374);
        EXPECT_EQ(State().eInstall, RetryInstall) << "the checks run again";
        freeMb_ = 100000;
        window.Click(311, 374);
        EXPECT_EQ(State().eInstall, OnInstall);
        EXPECT_FALSE(Page().Ctrl().btnInstall->IsVisible());
        EXPECT_TRUE(WaitFor([&] { return installRuns_ == 2; }));
        window.RequestClose();
    });
    EXPECT_EQ(boxTitles_.size(), 1u);
}

// What a successful install tells the window, in the order the install sequence tells it.
void SucceedInstall(IInstallObserver& observer, const std::atomic<bool>& finish,
                    const std::function<bool()>& closing) {
    // The phases come in the order the real sequence reports them. This order is what moves the
    // window from the download to the unpack display.
    observer.OnPhase(InstallPhase::Downloading);
    observer.OnPhase(InstallPhase::Downloaded);
    observer.OnPhase(InstallPhase::Installing);
    observer.OnPhase(InstallPhase::Unpacking);
    // The progress goes from 0 to 1000 in steps of 50, 21 reports about 20 ms apart, and stops
    // early if the window closes.
    for (int permille = 0; permille <= 1000 && !closing(); permille += 50) {
        observer.OnInstallPermille(permille);
        std::this_thread::sleep_for(20ms);
    }
    // After the progress, the script holds until the test sets the flag or the window closes.
    // Until then the reveal keeps running.
    while (!finish && !closing()) {
        std::this_thread::sleep_for(5ms);
    }
    observer.OnInstallPermille(1000);
    observer.OnPhase(InstallPhase::Unpacked);
    observer.OnPhase(InstallPhase::Waiting);
    observer.OnFinished(InstallOutcome{L"/opt/Norvik/Norvik Zentaro Downloader", false});
    observer.OnPhase(InstallPhase::Done);
}

TEST_F(SetupWindowTest, InstallShowsTheRevealThenTheFinishedPageWhoseButtonLaunchesAndCloses) {
    testing::ReportService service;
    ASSERT_TRUE(service.Start()) << service.Error();
    ReportTo(service);
    // The pictures are loaded once into a static. The lambda returns a reference wrapper, which
    // binds to the const reference, and the static keeps it valid for the whole run.
    const SetupPictures& pictures = [] {
        static SetupPictures loaded;
        loaded.Load();
        return std::cref(loaded);
    }();
    // Shared with the install thread, which may outlive this body until the window goes.
    const auto finished = std::make_shared<std::atomic<bool>>(false);
    // The test body changes the flag through this reference, while the install play holds the
    // shared owner.
    std::atomic<bool>& finish = *finished;
    PlayInstall([this, finished](IInstallObserver& observer) {
        SucceedInstall(observer, *finished, [this] { return Closing(); });
    });
    Run([&](HeadlessWindowHost& window) {
        window.Click(311, 374);
        // Frames flow: the reveal disc shows the background around the ripples' centre.
        EXPECT_TRUE(WaitForPixel(window, 311, 395, pictures.background.Pixels()[395 * 622 + 311]));
        finish = true;
        // Once the flag is set, the script finishes, and the window must reach PhaseDone.
        ASSERT_TRUE(WaitFor([&] { return State().workPhase == PhaseDone; }));
        EXPECT_TRUE(WaitForPixel(window, 5, 100, pictures.background.Pixels()[100 * 622 + 5]));
        EXPECT_EQ(window.PixelAt(5, 340), kBottomBand);
        // The main button sits 400 to the left of its usual 191, at -209, outside the client area.
        EXPECT_EQ(Page().Ctrl().btnInstall->GetRect().left, 191 - 400);
        // On the finished page the click at the usual button point launches the product and ends
        // the window.
        window.Click(311, 374);
        EXPECT_TRUE(window.Ended()) << "the launch closes the window without a question";
    });
    EXPECT_TRUE(boxTitles_.empty());
    EXPECT_TRUE(log_.Has("SetupDlg::OnBtnInstall, eInstall(2).\n"));
    EXPECT_TRUE(log_.Has("OnBtnInstall(AfterInstall)"));
    EXPECT_TRUE(
        log_.Has("Run Qix!!! /opt/Norvik/Norvik Zentaro Downloader/"
                 "Norvik Zentaro Downloader.exe"));
    EXPECT_TRUE(log_.Has("Finish and Close Setup!"));
    const nlohmann::json report = FinalReport(service);
    EXPECT_EQ(report.value("run_app", ""), "true");
    // A click, not the countdown, started this install, so auto_install is "false".
    EXPECT_EQ(report.value("auto_install", ""), "false");
}

TEST_F(SetupWindowTest, FailedUnpackEndsOnTheFinishedPageWithoutItsMainButton) {
    PlayInstall([](IInstallObserver& observer) {
        observer.OnPhase(InstallPhase::Downloaded);
        observer.OnPhase(InstallPhase::Installing);
        observer.OnPhase(InstallPhase::Unpacking);
        // The unpack failure ends the work on the finished page with its main button hidden. It
        // also gives one platform message box, which does not pass through the shown hook, so
        // boxTitles_ stays empty.
        observer.OnUnpackFailed();
        observer.OnFailed(InstallFailure::UnpackFailed);
    });
    Run([&](HeadlessWindowHost& window) {
        window.Click(311, 374);
        ASSERT_TRUE(WaitFor([&] { return State().workPhase == PhaseDone; }));
        EXPECT_TRUE(WaitFor([&] { return !Page().Ctrl().btnInstall->IsVisible(); }));
        // The close button now shows a different skin picture, with its corner at (600, 0) as
        // before.
        EXPECT_TRUE(WaitForPixel(window, 608, 10, LoadSkinBitmap(148)->Pixel(8, 10)));
        window.Click(608, 10);
        EXPECT_TRUE(window.Ended());
    });
    EXPECT_TRUE(boxTitles_.empty());
    ASSERT_EQ(system_->MessageBoxes().size(), 1u);
    EXPECT_EQ(system_->MessageBoxes()[0].text, L"Install Failed!");
    EXPECT_FALSE(log_.Has("OnBtnInstall(AfterInstall)")) << "nothing was launched";
    EXPECT_TRUE(log_.Has("OnBtnClose(user close)"));
}

TEST_F(SetupWindowTest, BrowsePicksTheProgramFolder) {
    std::vector<std::pair<std::wstring, std::wstring>> asked;
    std::wstring answer;
    Run([&](HeadlessWindowHost& window) {
        // The chooser returns false when answer is empty, as a cancel does. Otherwise it hands
        // answer back as the chosen folder.
        system_->SetFolderChoice([&](const std::wstring& prompt, const std::wstring& start,
                                     std::wstring& chosen) {
            asked.emplace_back(prompt, start);
            EXPECT_TRUE(testing::PathExists(ToNarrow(start))) << "made before the chooser opens";
            chosen = answer;
            return !answer.empty();
        });
        // Browse, at (563, 473), lies in the options area, so Custom is ticked first.
        window.Click(540, 372);
        HeadlessTextEntry* entry = window.FindTextEntry();
        const std::wstring proposed = entry->GetText();
        answer = ToWide(folder_ / "Tools");
        window.Click(563, 473);
        // A pick that does not end in the product folder name gets that name appended.
        EXPECT_EQ(entry->GetText(), answer + L"/Norvik Zentaro Downloader");
        answer = ToWide(folder_ / "Norvik Zentaro Downloader (mine)");
        window.Click(563, 473);
        EXPECT_EQ(entry->GetText(), answer) << "a pick holding the name stays as it is";
        answer.clear();
        window.Click(563, 473);
        EXPECT_EQ(entry->GetText(), ToWide(folder_ / "Norvik Zentaro Downloader (mine)"))
            << "cancelled: unchanged";
        ASSERT_EQ(asked.size(), 3u);
        EXPECT_EQ(asked[0].first, L"Select a folder from the list below, and then click OK.");
        EXPECT_EQ(system_->LastFolderChooser().owner, &window) << "modal for the setup window";
        EXPECT_EQ(system_->LastFolderChooser().acceptLabel, L"OK");
        EXPECT_EQ(system_->LastFolderChooser().cancelLabel, L"Cancel");
        // Each chooser starts at the entry's current text. The second one starts at the folder the
        // first pick produced.
        EXPECT_EQ(asked[0].second, proposed);
        EXPECT_EQ(asked[1].second, ToWide(folder_ / "Tools/Norvik Zentaro Downloader"));
        window.RequestClose();
    });
    EXPECT_TRUE(
        log_.Has("OnBtnBrower() path = " + folder_.Path() + "/Tools/Norvik Zentaro Downloader"));
    int cancelled = 0;
    for (const std::string& line : log_.Messages()) {
        // rfind with position 0 matches only at the start of the line, so this counts the lines
        // that begin with the cancel message.
        cancelled += line.rfind("OnBtnBrower()NULL == idl, error = ", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(cancelled, 1);
}

TEST_F(SetupWindowTest, LinksOpenTheirPagesWithTheClientIdThroughTheOpener) {
    // The folder is opened to everyone so that the window-side user can run the opener and append
    // to the file beside it.
    chmod(folder_.Path().c_str(), 0777);
    const std::string opener = folder_ / "opener";
    // The opener script appends each of its arguments as a line to "opened" next to itself.
    testing::WriteTextFile(opener,
                           "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$(dirname \"$0\")/opened\"\n");
    chmod(opener.c_str(), 0755);
    SetWebOpenerProgram(opener);
    const std::string opened = folder_ / "opened";
    const testing::AsWindowSideUser windowSide;  // root opens no page
    Run([&](HeadlessWindowHost& window) {
        window.Click(540, 372);
        // (200, 435) is on the licence link, which shows only once the options are open.
        window.Click(200, 435);
        // The opener runs as a process of its own, so the test waits for its file to appear.
        EXPECT_TRUE(WaitFor([&] { return testing::PathExists(opened); }));
        Window().SendMessage(WM_COMMAND, kCmdProgram, 0);
        Window().SendMessage(WM_COMMAND, kCmdWhatsNew, 0);
        EXPECT_TRUE(WaitFor([&] {
            return testing::ReadTextFile(opened).find("user-experience") != std::string::npos;
        }));
        window.RequestClose();
    });
    // The opener setting is global to the process, so it is set back for the tests that follow.
    SetWebOpenerProgram("/usr/bin/xdg-open");
    const std::string site = kWebsiteUrl;
    // The licence page comes first and the user-experience page, opened by kCmdProgram, comes
    // second. The empty "What's new" address opens nothing.
    EXPECT_EQ(testing::ReadTextFile(opened),
              AppendClientIds(site + "/user-license-agreement?source=client") + "\n" +
                  AppendClientIds(site + "/user-experience?source=client") + "\n")
        << "nothing for the empty \"What's new\" address";
}

// The window is closed with its frames painting and the install script in its progress loop. The
// test expects the quit question to be answered and the window to end without hanging.
TEST_F(SetupWindowTest, ClosingWhileFramesPaintAndInstallRunIsClean) {
    // Shared with the install thread, which may outlive this body until the window goes.
    const auto finished = std::make_shared<std::atomic<bool>>(false);
    PlayInstall([this, finished](IInstallObserver& observer) {
        SucceedInstall(observer, *finished, [this] { return Closing(); });
    });
    answerBox_ = [](HeadlessWindowHost& box) { box.Click(250, 183); };
    Run([&](HeadlessWindowHost& window) {
        window.Click(311, 374);
        // installPermille reaches 300 on the seventh report of the loop (0, 50, and so on),
        // roughly 120 ms in.
        ASSERT_TRUE(WaitFor([&] { return State().installPermille >= 300; }));
        window.RequestClose();
        EXPECT_TRUE(window.Ended());
    });
}

// A downloader that only reports fixed figures, downloading until told it failed: the window
// reads it as it reads the real one.
class FiguresDownloader final : public IDownloader {
  public:
    // made refers to the test's atomic, and the downloader sets it when its config is loaded, so
    // the test knows the install has reached the downloader.
    FiguresDownloader(DownloadInfoSnapshot figures, std::atomic<bool>& made)
        : figures_(std::move(figures)), made_(made) {}
    ~FiguresDownloader() override = default;
    HRESULT LoadConfigFromMemory(const char*, std::size_t, const std::string&) override {
        made_ = true;
        // A progress report goes out only once a callback has been set, carrying the downloaded
        // and total figures as ints.
        if (callback_) {
            callback_(NotifyProgress, static_cast<int>(figures_.downloaded),
                      static_cast<int>(figures_.total));
        }
        return S_OK;
    }
    HRESULT DownloadConfig(const std::string&, const std::string&) override { return S_OK; }
    HRESULT LoadConfigFile(const std::wstring&, const std::string&) override { return S_OK; }
    HRESULT BeginDownload(const DownloadCfg&) override { return S_OK; }
    HRESULT Stop() override { return S_OK; }
    // failed_ is atomic because Fail runs on the test side while the window may ask IsDownloading.
    bool IsDownloading() const override { return !failed_; }
    HRESULT SetCallback(const DownloadCallback& callback) override {
        callback_ = callback;
        return S_OK;
    }
    HRESULT GetDownloadInfo(DownloadInfoSnapshot& info) override {
        info = figures_;
        return S_OK;
    }
    DownloadState GetState() const override { return DownloadIdle; }
    void SetProxy(const std::string&) override {}
    bool IsUsingAma() const override { return false; }
    DownloadErrorCode GetErrorCode() const override { return NoError; }
    std::string GetErrorString() const override { return {}; }
    std::string GetFailUrl() const override { return {}; }
    std::string GetRepairUrl() const override { return {}; }
    int GetLastCurlCode() const override { return 0; }
    std::vector<UrlCfg> GetCheckedUrls() const override { return {}; }
    std::vector<UrlCfg> GetUsedUrls() const override { return {}; }
    // The download fails, as the downloader reports it.
    void Fail() {
        // Reporting failure presumes SetCallback has already been called.
        failed_ = true;
        callback_(NotifyFailed, 0, 0);
    }

  private:
    DownloadInfoSnapshot figures_;
    std::atomic<bool>& made_;
    DownloadCallback callback_;
    std::atomic<bool> failed_{false};
};

// While the download runs the working page shows the ring of the download percentage and the
// figures of the install's current downloader, which the paint thread reads without holding it
// up.
TEST_F(SetupWindowTest, DownloadPageShowsTheDownloadersFigures) {
    DownloadInfoSnapshot figures;
    // 1000 of 4000 bytes gives 1000 * 100 / 4000 = 25, which is both the percentage text and the
    // progress bar value checked below.
    figures.total = 4000;
    figures.downloaded = 1000;
    figures.items[0].speed = 700;
    std::atomic<bool> made{false};
    FiguresDownloader* downloader = nullptr;
    // A minimal manifest lets the install get as far as making the downloader.
    hooks_.sources.readManifest = [](bool, std::string& manifest) {
        manifest = "<manifest/>";
        return true;
    };
    hooks_.sources.makeDownloader = [&](std::unique_ptr<IDownloader>& result) {
        auto figuresDownloader = std::make_unique<FiguresDownloader>(figures, made);
        // The test keeps a raw pointer for calling Fail later, and ownership passes to the window
        // through result.
        downloader = figuresDownloader.get();
        result = std::move(figuresDownloader);
        return true;
    };
    // Short pacing keeps the install's own waits to 10 ms.
    hooks_.pacing = InstallPacing{10ms, 10ms, 10ms, 10ms};
    const SetupPictures& pictures = [] {
        static SetupPictures loaded;
        loaded.Load();
        return std::cref(loaded);
    }();
    answerBox_ = [](HeadlessWindowHost& box) { box.Click(250, 183); };
    Run([&](HeadlessWindowHost& window) {
        window.Click(311, 374);
        ASSERT_TRUE(WaitFor([&] { return made.load(); }));
        // The ring's bottom-left quadrant, and the percentage of the downloader's figures.
        EXPECT_TRUE(
            WaitForPixel(window, 156 + 60, 22 + 250, pictures.ring.Pixels()[250 * 311 + 60]));
        // The expected percentage is drawn on a white picture in the window's font, colour and
        // right-aligned box. Only that box, x 502 to 601 and y 358 to 377, is compared.
        auto expected = testing::FilledPicture(622, 405, testing::kWhite);
        TextFont font(L"ArialMT", -14);
        {
            DrawContext dc(*expected);
            PixelRect percent{502, 358, 602, 378};
            dc.DrawText(L"25%", percent, DT_SINGLELINE | DT_VCENTER | DT_RIGHT, &font,
                        RGB(25, 140, 229));
        }
        EXPECT_TRUE(WaitFor([&] {
            for (int x = 502; x < 602; ++x) {
                for (int y = 358; y < 378; ++y) {
                    if (window.PixelAt(x, y) != expected->Pixel(x, y)) {
                        return false;
                    }
                }
            }
            return true;
        }));
        // A screen reader hears the percentage as a progress bar named by the status line. The
        // paint thread describes its picture after it shows it, so the description may lag.
        std::vector<AccessibleItem> items;
        AccessibleItem progress;
        EXPECT_TRUE(WaitFor([&] {
            items = window.AccessibleItems();
            const auto found = std::find_if(items.begin(), items.end(), [](const auto& item) {
                return item.role == AccessibleRole::ProgressBar;
            });
            if (found == items.end()) {
                return false;
            }
            progress = *found;
            return true;
        }));
        EXPECT_EQ(progress.value, 25);
        EXPECT_EQ(progress.name, L"Downloading setup file...");
        EXPECT_TRUE(progress.live);
        // The speed line is the label ending in "/s"; the speed in the figures is 700.
        EXPECT_TRUE(std::any_of(items.begin(), items.end(), [](const AccessibleItem& item) {
            return item.role == AccessibleRole::Label && item.name.size() > 2 &&
                   item.name.compare(item.name.size() - 2, 2, L"/s") == 0;
        })) << "the speed line";
        // The failed download turns the window to its retry page before the close, so the close
        // asks no question.
        downloader->Fail();
        EXPECT_TRUE(WaitFor([&] { return State().eInstall == RetryInstall; }));
        window.RequestClose();
    });
}

// An earlier install gives its folder as the proposal and its saved options to the boxes.
TEST_F(SetupWindowTest, EarlierInstallPresetsTheFolderAndTheBoxes) {
    ProductFacts facts;
    facts.folderName = "Norvik Zentaro Downloader";
    // Flag 2 makes the window start with the desktop box cleared and the join box ticked, as the
    // checks below show.
    WriteSetupCfgFlag(facts, 2);
    // The uninstall entry's InstallLocation becomes the proposed folder in place of the default
    // one.
    CMyRegKey key;
    ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE,
                         "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\"
                         "Norvik Zentaro Downloader"),
              ERROR_SUCCESS);
    key.SetValueString("InstallLocation", "/srv/earlier/Norvik Zentaro Downloader");
    key.Close();
    Run([&](HeadlessWindowHost& window) {
        EXPECT_EQ(window.FindTextEntry()->GetText(), L"/srv/earlier/Norvik Zentaro Downloader");
        EXPECT_FALSE(Page().Ctrl().chkDesktop->IsChecked());
        EXPECT_TRUE(Page().Ctrl().chkJoin->IsChecked());
        window.RequestClose();
    });
    EXPECT_TRUE(
        log_.Has("Read Setup Cfg Flag : 2, root(Norvik Zentaro Downloader), key(cfg_flag).\n"));
}

}  // namespace
}  // namespace norvik
