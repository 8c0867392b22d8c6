// The real program in its real window under a private X server: where the window opens, the
// first page in several languages and on a doubled screen, the options area with a folder typed
// into its entry, and the countdown. Screenshots are kept as artefacts.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/PixelSurface.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/RecordingResolver.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/Waiting.h"
#include "ui/SkinBitmap.h"

namespace norvik {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;
using testing::PrivateDisplay;
using testing::WindowPlace;

constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;
constexpr std::uint32_t kAmber = 0x00F18F04;
constexpr std::uint32_t kBottomBand = 0x00F7FBFD;
constexpr std::uint32_t kOptionsBack = 0x00FCFEFF;

// The setup program on a private display, for a user whose home and system root lie in a
// temporary folder.
class RealSetupWindowTest : public ::testing::Test {
  protected:
    RealSetupWindowTest() : display_(kScreenWidth, kScreenHeight), user_(folder_.Path()) {}

    // With a resolver, the setup's name lookups go to it and nowhere else; extra adds to the
    // setup's environment.
    bool Start(const std::string& locale, const std::map<std::string, std::string>& extra = {},
               const testing::RecordingResolver* resolver = nullptr) {
        if (display_.Name().empty()) {
            return false;
        }
        std::map<std::string, std::string> environment{{"DISPLAY", display_.Name()},
                                                       {"GDK_BACKEND", "x11"},
                                                       {"NO_AT_BRIDGE", "1"},
                                                       {"LC_ALL", locale},
                                                       {"LANG", locale}};
        environment.insert(extra.begin(), extra.end());
        const std::vector<std::string> command{NORVIK_SETUP_BINARY};
        setup_ = std::make_unique<ChildProcess>(resolver ? resolver->Around(command) : command,
                                                environment);
        if (!setup_->Started()) {
            return false;
        }
        // The setup window by its title: the process may show the info view or a shadow too.
        window_.clear();
        const bool shown = testing::WaitUntil(
            [&] {
                for (const std::string& id : display_.VisibleWindowsOf(setup_->Pid())) {
                    if (display_.RunTool({"/usr/bin/xdotool", "getwindowname", id}) ==
                        "Norvik Zentaro Downloader Installer\n") {
                        window_ = id;
                    }
                }
                return !window_.empty();
            },
            20s, 100ms);
        if (shown) {
            place_ = display_.PlaceOf(window_);
        }
        return shown;
    }

    // The shown shadow window (found by its window class), if there is one.
    std::optional<WindowPlace> ShownShadow() const {
        std::istringstream ids(display_.RunTool(
            {"/usr/bin/xdotool", "search", "--onlyvisible", "--class", "TarskShadowWnd"}));
        std::string id;
        if (!(ids >> id)) {
            return std::nullopt;
        }
        return display_.PlaceOf(id);
    }

    // A screenshot once the first page is drawn (its bottom band and the main button's frame).
    std::unique_ptr<PixelSurface> FirstPage() {
        std::unique_ptr<PixelSurface> screen;
        testing::WaitUntil(
            [&] {
                screen = display_.Screenshot();
                return screen && At(*screen, 5, 340) == kBottomBand;
            },
            10s, 50ms);
        return screen;
    }

    std::uint32_t At(const PixelSurface& screen, int x, int y) const {
        return screen.Pixel(place_.x + x, place_.y + y);
    }

    void Keep(const PixelSurface& screen, const std::string& name) const {
        testing::MakeFolders(NORVIK_APP_ARTIFACT_DIR);
        EXPECT_TRUE(screen.WritePng(std::string(NORVIK_APP_ARTIFACT_DIR) + "/" + name + ".png"));
    }

    void Click(int x, int y) const {
        display_.RunTool({"/usr/bin/xdotool", "mousemove", "--sync", std::to_string(place_.x + x),
                          std::to_string(place_.y + y), "click", "1"});
    }

    std::string Log() const {
        return testing::ReadTextFile(user_.Documents() +
                                     "/Norvik Zentaro Downloader/Log/install.log");
    }

    PrivateDisplay display_;
    testing::TemporaryFolder folder_;
    testing::ScopedUserHome user_;
    std::unique_ptr<ChildProcess> setup_;
    std::string window_;
    WindowPlace place_;
};

TEST_F(RealSetupWindowTest, OpensCentredAloneAndEndsWithExitAppWhenClosed) {
    ASSERT_TRUE(Start("en_US.UTF-8")) << "the window did not appear";
    EXPECT_EQ(place_.width, 622);
    EXPECT_EQ(place_.height, 405);
    EXPECT_EQ(place_.x, (kScreenWidth - 622) / 2);
    EXPECT_EQ(place_.y, (kScreenHeight - 405) / 2);
    EXPECT_EQ(display_.VisibleWindowsOf(setup_->Pid()).size(), 1u)
        << "no shadow window without a compositor";
    ASSERT_TRUE(FirstPage());
    Click(608, 10);
    EXPECT_EQ(setup_->Wait(30s), std::optional<int>(0));
    const std::string log = Log();
    EXPECT_NE(log.find("OnBtnClose(user close)"), std::string::npos);
    EXPECT_EQ(log.substr(log.size() - 10), "Exit app.\n");
}

TEST_F(RealSetupWindowTest, FirstPageMainButtonFollowsTheLanguage) {
    struct Case {
        const char* name;
        const char* locale;
        int left;
        int right;
    };
    for (const Case& c :
         {Case{"english", "en_US.UTF-8", 191, 431}, Case{"german", "de_DE.UTF-8", 221, 401},
          Case{"czech", "cs_CZ.UTF-8", 161, 461}, Case{"japanese", "ja_JP.UTF-8", 151, 471}}) {
        ASSERT_TRUE(Start(c.locale)) << c.name;
        // Until the new window has painted, the screen still shows the last language's window.
        std::unique_ptr<PixelSurface> screen;
        testing::WaitUntil(
            [&] {
                screen = display_.Screenshot();
                return screen && At(*screen, c.left, 374) == kAmber &&
                       At(*screen, c.left - 1, 374) == kBottomBand &&
                       At(*screen, c.right, 374) == kBottomBand;
            },
            10s, 50ms);
        ASSERT_TRUE(screen) << c.name;
        Keep(*screen, std::string("first_page_") + c.name);
        EXPECT_EQ(At(*screen, c.left, 374), kAmber) << c.name;
        EXPECT_EQ(At(*screen, c.right - 1, 374), kAmber) << c.name;
        EXPECT_EQ(At(*screen, c.left - 1, 374), kBottomBand) << c.name;
        EXPECT_EQ(At(*screen, c.right, 374), kBottomBand) << c.name;
        setup_.reset();
    }
}

// How soft the text in the area of the screen is: pixels between the text's colour and its
// background per pixel of the text's colour (a text drawn at the screen's grain has about one
// such pixel at each side of a stem, a smaller text enlarged has several).
double SoftPixelsPerInkPixel(const PixelSurface& screen, const PixelRect& area) {
    std::vector<int> levels;
    for (int y = area.top; y < area.bottom; ++y) {
        for (int x = area.left; x < area.right; ++x) {
            const std::uint32_t pixel = screen.Pixel(x, y);
            levels.push_back(
                static_cast<int>(((pixel >> 16) & 0xFF) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF)) /
                3);
        }
    }
    const int background = *std::max_element(levels.begin(), levels.end());
    const int ink = *std::min_element(levels.begin(), levels.end());
    const double span = background - ink;
    if (span < 32) {
        return 1e9;  // no text there (yet)
    }
    int inkPixels = 0;
    int softPixels = 0;
    for (int level : levels) {
        if (level < ink + span * 0.25) {
            ++inkPixels;
        } else if (level < background - span * 0.1) {
            ++softPixels;
        }
    }
    return inkPixels > 0 ? static_cast<double>(softPixels) / inkPixels : 1e9;
}

// On a doubled screen (GDK_SCALE=2) the window is twice the size, shows the doubled pictures
// pixel for pixel and draws its texts at the screen's grain, as sharp as the folder entry's.
TEST_F(RealSetupWindowTest, DoubledScreenShowsTheDoubledSkinAndSharpTexts) {
    const char* block = std::getenv("NORVIK_FARM_SUBNET");
    testing::RecordingResolver resolver(
        std::string(block != nullptr && *block != '\0' ? block : "127.0.0") + ".54");
    if (!resolver.Listening()) {
        GTEST_SKIP() << "the private name server needs root";
    }
    ASSERT_TRUE(Start("en_US.UTF-8", {{"GDK_SCALE", "2"}}, &resolver));
    EXPECT_EQ(place_.width, 2 * 622);
    EXPECT_EQ(place_.height, 2 * 405);
    // The version label (grey on white) and the main button's text (amber on pale amber).
    const PixelRect version{place_.x + 26, place_.y + 64, place_.x + 426, place_.y + 104};
    const PixelRect button{place_.x + 392, place_.y + 714, place_.x + 852, place_.y + 784};
    std::unique_ptr<PixelSurface> screen;
    ASSERT_TRUE(testing::WaitUntil(
        [&] {
            screen = display_.Screenshot();
            return screen && At(*screen, 2 * 5, 2 * 340) == kBottomBand &&
                   At(*screen, 2 * 191 + 1, 2 * 374) == kAmber &&
                   SoftPixelsPerInkPixel(*screen, version) < 1e9;
        },
        10s, 50ms));
    Keep(*screen, "first_page_doubled");

    // Each picture where no text is drawn over it: the version label (to y = 52) and the
    // countdown label (from y = 311) overlap the start picture.
    struct Place {
        int id;
        int x;
        int y;
        int top;
        int bottom;
    };
    for (const Place& place :
         {Place{190, 156, 22, 52, 311}, Place{138, 13, 10, 10, 25}, Place{140, 600, 0, 0, 21}}) {
        const std::unique_ptr<PixelSurface> picture = DecodeSkinPicture(place.id, 2);
        ASSERT_TRUE(picture) << place.id;
        int differing = 0;
        for (int y = 2 * (place.top - place.y); y < 2 * (place.bottom - place.y); ++y) {
            for (int x = 0; x < 2 * picture->Width(); ++x) {
                differing +=
                    At(*screen, 2 * place.x + x, 2 * place.y + y) != picture->Pixel(x, y) ? 1 : 0;
            }
        }
        EXPECT_EQ(differing, 0) << place.id;
    }
    // Drawn at the plain grain and enlarged, they measure about 9 and 1.7.
    EXPECT_LT(SoftPixelsPerInkPixel(*screen, version), 3.0);
    EXPECT_LT(SoftPixelsPerInkPixel(*screen, button), 0.8);
}

// The label shows the seconds left; "Custom" hides it, opens the options area and stops the
// countdown for good; the folder typed into the entry is the one the install checks and makes.
TEST_F(RealSetupWindowTest, CustomStopsTheCountdownAndTheTypedFolderIsInstalledTo) {
    ASSERT_TRUE(Start("en_US.UTF-8"));
    std::unique_ptr<PixelSurface> before = FirstPage();
    ASSERT_TRUE(before);
    std::unique_ptr<PixelSurface> after;
    const auto labelChanged = [&] {
        after = display_.Screenshot();
        int differing = 0;
        for (int y = 311; y < 348; ++y) {
            for (int x = 3; x < 619; ++x) {
                differing += At(*after, x, y) != At(*before, x, y) ? 1 : 0;
            }
        }
        return differing > 10;
    };
    ASSERT_TRUE(testing::WaitUntil(labelChanged, 5s, 100ms)) << "the countdown label changes";
    Keep(*before, "countdown_first");
    Keep(*after, "countdown_later");

    Click(540, 372);
    std::optional<WindowPlace> grown;
    EXPECT_TRUE(testing::WaitUntil(
        [&] {
            grown = display_.PlaceOf(display_.VisibleWindowsOf(setup_->Pid()).front());
            return grown->height == 580;
        },
        5s, 100ms));
    std::unique_ptr<PixelSurface> options;
    ASSERT_TRUE(testing::WaitUntil(
        [&] {
            options = display_.Screenshot();
            return At(*options, 300, 560) == kOptionsBack;
        },
        5s, 100ms));

    const std::string typed = folder_ / "typed folder";
    Click(300, 473);
    display_.RunTool({"/usr/bin/xdotool", "key", "--clearmodifiers", "ctrl+a", "BackSpace"});
    display_.RunTool({"/usr/bin/xdotool", "type", "--delay", "20", typed});
    std::this_thread::sleep_for(300ms);
    options = display_.Screenshot();
    Keep(*options, "options_area");
    int entryInk = 0;
    for (int y = 462; y < 484; ++y) {
        for (int x = 48; x < 545; ++x) {
            entryInk += At(*options, x, y) != At(*options, 46, 473) ? 1 : 0;
        }
    }
    EXPECT_GT(entryInk, 100) << "the entry shows the typed folder";

    // Long past the next tick: the countdown is over for good, nothing has started.
    std::this_thread::sleep_for(2500ms);
    EXPECT_EQ(Log().find("OnBtnInstall"), std::string::npos);

    Click(311, 374);
    EXPECT_TRUE(testing::WaitUntil([&] { return testing::PathExists(typed); }, 10s, 100ms))
        << "the install makes the typed folder";
    EXPECT_NE(Log().find("Install Path Info : " + typed + " ."), std::string::npos);
}

// With the debug setting, the testers' info view opens beside the setup window; its "Log" page
// lists the install log's lines.
TEST_F(RealSetupWindowTest, InfoViewOpensBesideTheSetupWindowWhenAskedFor) {
    testing::WriteTextFile(user_.Documents() + "/QixDebugConfig.ini", "[root]\nshow_info_view=1\n");
    ASSERT_TRUE(Start("en_US.UTF-8"));
    std::string infoView;
    ASSERT_TRUE(testing::WaitUntil(
        [&] {
            for (const std::string& id : display_.VisibleWindowsOf(setup_->Pid())) {
                if (display_.RunTool({"/usr/bin/xdotool", "getwindowname", id}) == "Info View\n") {
                    infoView = id;
                }
            }
            return !infoView.empty();
        },
        10s, 100ms));
    const WindowPlace place = display_.PlaceOf(infoView);
    EXPECT_EQ(place.width, 1205);
    EXPECT_EQ(place.height, 666);
    // Too wide to stand clear of the setup window on this screen: below it, as far as the
    // screen allows, and above it in the stacking order.
    EXPECT_EQ(place.x, 75);
    EXPECT_EQ(place.y, 358);
    std::unique_ptr<PixelSurface> overlap;
    EXPECT_TRUE(testing::WaitUntil(
        [&] {
            overlap = display_.Screenshot();
            return overlap && At(*overlap, 300, 5) == 0x00FFFFFF;
        },
        10s, 50ms))
        << "the setup window's top shows above the info view";
    EXPECT_NE(At(*overlap, 5, 340), kBottomBand) << "the info view covers the setup window";

    // The "Log" button (66, 24, 50 × 14 dialog units) shows the log's lines in the list.
    display_.RunTool({"/usr/bin/xdotool", "mousemove", "--sync", std::to_string(place.x + 136),
                      std::to_string(place.y + 50), "click", "1"});
    std::unique_ptr<PixelSurface> screen;
    int inkRows = 0;
    testing::WaitUntil(
        [&] {
            screen = display_.Screenshot();
            inkRows = 0;
            for (int y = place.y + 75; y < place.y + 300; ++y) {
                bool ink = false;
                for (int x = place.x + 15; x < place.x + 300 && !ink; ++x) {
                    ink = screen->Pixel(x, y) == 0x00000000 || (screen->Pixel(x, y) & 0xFF) < 0x60;
                }
                inkRows += ink ? 1 : 0;
            }
            return inkRows > 30;
        },
        5s, 100ms);
    Keep(*screen, "info_view_log");
    EXPECT_GT(inkRows, 30) << "lines of text in the log list";
}

// The browse button opens the system's folder chooser with the prompt as its title, over the
// setup window and small enough for a 1280 × 800 screen; a folder typed there becomes the program
// folder with the product's folder name appended.
TEST_F(RealSetupWindowTest, BrowseChoosesTheProgramFolderInTheFolderChooser) {
    const std::string tools = folder_ / "Tools";
    testing::MakeFolders(tools);
    ASSERT_TRUE(Start("en_US.UTF-8"));
    ASSERT_TRUE(FirstPage());
    Click(540, 372);
    Click(563, 473);
    std::string chooser;
    const auto chooserShown = [&] {
        chooser.clear();
        for (const std::string& id : display_.VisibleWindowsOf(setup_->Pid())) {
            if (display_.RunTool({"/usr/bin/xdotool", "getwindowname", id}) ==
                "Select a folder from the list below, and then click OK.\n") {
                chooser = id;
            }
        }
        return !chooser.empty();
    };
    ASSERT_TRUE(testing::WaitUntil(chooserShown, 10s, 100ms));
    std::this_thread::sleep_for(500ms);
    const WindowPlace place = display_.PlaceOf(chooser);
    EXPECT_LE(place.width, 1280 * 9 / 10);
    EXPECT_LE(place.height, 800 * 9 / 10);
    EXPECT_NEAR(place.x + place.width / 2, place_.x + 311, 2) << "centred over the setup window";
    EXPECT_NEAR(place.y + place.height / 2, place_.y + 290, 2);
    if (std::unique_ptr<PixelSurface> screen = display_.Screenshot()) {
        Keep(*screen, "folder_chooser");
    }
    display_.RunTool({"/usr/bin/xdotool", "key", "ctrl+l"});
    display_.RunTool({"/usr/bin/xdotool", "type", "--delay", "20", tools});
    display_.RunTool({"/usr/bin/xdotool", "key", "Return"});
    ASSERT_TRUE(testing::WaitUntil([&] { return !chooserShown(); }, 10s, 100ms));
    Click(311, 374);
    EXPECT_TRUE(testing::WaitUntil(
        [&] { return testing::PathExists(tools + "/Norvik Zentaro Downloader"); }, 10s, 100ms));
    EXPECT_NE(Log().find("Install Path Info : " + tools + "/Norvik Zentaro Downloader ."),
              std::string::npos);
}

// On a compositing screen (xcompmgr on the private display) the window casts its shadow: a
// click-through window 30 pixels larger on each side whose alpha falls from 29 at the window's
// edge to 0, redrawn when the window grows.
TEST_F(RealSetupWindowTest, ShadowFollowsTheWindowOnACompositingScreen) {
    ASSERT_TRUE(testing::PathExists("/usr/bin/xcompmgr")) << "tools/build.sh installs xcompmgr";
    ASSERT_FALSE(display_.Name().empty());
    ChildProcess compositor({"/usr/bin/xcompmgr"}, {{"DISPLAY", display_.Name()}});
    ASSERT_TRUE(compositor.Started());
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(Start("en_US.UTF-8"));
    const auto shadowPlace = [&]() -> std::optional<WindowPlace> {
        for (const std::string& id : display_.VisibleWindowsOf(setup_->Pid())) {
            const WindowPlace place = display_.PlaceOf(id);
            if (place.width == 682) {
                return place;
            }
        }
        return std::nullopt;
    };
    std::optional<WindowPlace> shadow;
    ASSERT_TRUE(
        testing::WaitUntil([&] { return (shadow = shadowPlace()).has_value(); }, 10s, 100ms));
    EXPECT_EQ(shadow->x, place_.x - 30);
    EXPECT_EQ(shadow->y, place_.y - 30);
    EXPECT_EQ(shadow->height, 465);
    std::unique_ptr<PixelSurface> screen = FirstPage();
    ASSERT_TRUE(screen);
    Keep(*screen, "shadow");
    // Over the compositor's grey: alpha 29 of RGB(50, 50, 50) next to the left edge, none 30
    // pixels further out.
    const std::uint32_t outside = At(*screen, -31, 200);
    const int grey = static_cast<int>(outside & 0xFF);
    const int shaded = 50 * 29 / 255 + grey * (255 - 29) / 255;
    EXPECT_NEAR(static_cast<int>(At(*screen, -1, 200) & 0xFF), shaded, 1);
    EXPECT_EQ(At(*screen, -30, 200), outside);

    Click(540, 372);
    EXPECT_TRUE(testing::WaitUntil(
        [&] {
            shadow = shadowPlace();
            return shadow && shadow->height == 640;
        },
        5s, 100ms))
        << "the shadow grows with the options area";
}

// Under a window manager that frames windows (openbox, xfwm4), with a compositor, the shadow
// is a window the manager never manages: it stays below the setup window, hides while the window
// is minimised, and every click after a restore, a move and the "Custom" resize reaches the
// setup window.
TEST_F(RealSetupWindowTest, EveryClickReachesTheWindowUnderWindowManagers) {
    struct Manager {
        const char* name;
        std::vector<std::string> argv;
    };
    const Manager managers[] = {
        {"openbox", {"/usr/bin/openbox", "--sm-disable"}},
        // xfwm4's own compositor stays off: xcompmgr composites, as with openbox.
        {"xfwm4", {"/usr/bin/xfwm4", "--compositor=off"}},
    };
    ASSERT_FALSE(display_.Name().empty());
    for (const Manager& manager : managers) {
        ASSERT_TRUE(testing::PathExists(manager.argv.front()))
            << "tools/build.sh installs " << manager.name;
        // xfwm4 reads its settings over a session bus; a private one, stopped by its id.
        const std::string bus = folder_ / (std::string(manager.name) + "-bus");
        ChildProcess busDaemon({"/usr/bin/dbus-daemon", "--session", "--nofork", "--nopidfile",
                                "--address=unix:path=" + bus},
                               {});
        ASSERT_TRUE(testing::WaitUntil([&] { return testing::PathExists(bus); }, 10s, 50ms));
        const std::map<std::string, std::string> environment{
            {"DISPLAY", display_.Name()},
            {"HOME", folder_.Path()},
            {"NO_AT_BRIDGE", "1"},
            {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + bus}};
        ChildProcess windowManager(manager.argv, environment);
        ASSERT_TRUE(windowManager.Started()) << manager.name;
        ChildProcess compositor({"/usr/bin/xcompmgr"}, {{"DISPLAY", display_.Name()}});
        std::this_thread::sleep_for(1s);
        ASSERT_TRUE(Start("en_US.UTF-8")) << manager.name;
        ASSERT_TRUE(FirstPage()) << manager.name;
        std::optional<WindowPlace> shadow;
        ASSERT_TRUE(
            testing::WaitUntil([&] { return (shadow = ShownShadow()).has_value(); }, 10s, 100ms))
            << manager.name;

        display_.RunTool({"/usr/bin/xdotool", "windowminimize", "--sync", window_});
        EXPECT_TRUE(testing::WaitUntil([&] { return !ShownShadow(); }, 5s, 100ms))
            << manager.name << ": the shadow hides with the minimised window";
        display_.RunTool({"/usr/bin/xdotool", "windowactivate", "--sync", window_});
        ASSERT_TRUE(
            testing::WaitUntil([&] { return (shadow = ShownShadow()).has_value(); }, 5s, 100ms))
            << manager.name << ": the shadow comes back with the restored window";
        place_ = display_.PlaceOf(window_);

        Click(540, 372);  // "Custom" after the restore opens the options area
        ASSERT_TRUE(
            testing::WaitUntil([&] { return display_.PlaceOf(window_).height == 580; }, 5s, 100ms))
            << manager.name << ": the click after the restore reaches the window";
        std::this_thread::sleep_for(500ms);
        if (std::unique_ptr<PixelSurface> screen = display_.Screenshot()) {
            Keep(*screen, std::string("click_after_restore_") + manager.name);
        }

        display_.RunTool({"/usr/bin/xdotool", "windowmove", "--sync", window_, "100", "80"});
        EXPECT_TRUE(testing::WaitUntil(
            [&] {
                shadow = ShownShadow();
                return shadow && shadow->x == 70 && shadow->y == 50 && shadow->height == 640;
            },
            5s, 100ms))
            << manager.name << ": the shadow follows the moved, grown window";
        place_ = display_.PlaceOf(window_);
        EXPECT_EQ(place_.x, 100) << manager.name;

        Click(540, 372);  // "Custom" again, after the move and the resize
        EXPECT_TRUE(
            testing::WaitUntil([&] { return display_.PlaceOf(window_).height == 405; }, 5s, 100ms))
            << manager.name << ": the click after the move reaches the window";
        Click(608, 10);  // the close button
        EXPECT_EQ(setup_->Wait(30s), std::optional<int>(0)) << manager.name;
        setup_.reset();
    }
}

}  // namespace
}  // namespace norvik
