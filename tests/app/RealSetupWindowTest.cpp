// The real program in its real window under a private X server: where the window opens, the
// first page in several languages, the options area with a folder typed into its entry, and the
// countdown. Screenshots are kept as artefacts.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>

#include "platform/window/PixelSurface.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PrivateDisplay.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/Waiting.h"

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

    bool Start(const std::string& locale) {
        if (display_.Name().empty()) {
            return false;
        }
        setup_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{NORVIK_SETUP_BINARY},
            std::map<std::string, std::string>{{"DISPLAY", display_.Name()},
                                               {"GDK_BACKEND", "x11"},
                                               {"NO_AT_BRIDGE", "1"},
                                               {"LC_ALL", locale},
                                               {"LANG", locale}});
        if (!setup_->Started()) {
            return false;
        }
        // The setup window by its title: the process may show the info view or a shadow too.
        std::string window;
        const bool shown = testing::WaitUntil(
            [&] {
                for (const std::string& id : display_.VisibleWindowsOf(setup_->Pid())) {
                    if (display_.RunTool({"/usr/bin/xdotool", "getwindowname", id}) ==
                        "Norvik Zentaro Downloader Installer\n") {
                        window = id;
                    }
                }
                return !window.empty();
            },
            20s, 100ms);
        if (shown) {
            place_ = display_.PlaceOf(window);
        }
        return shown;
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
    ASSERT_TRUE(FirstPage()) << "the setup window opens as well";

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

// The browse button opens the system's folder chooser with the prompt as its title; a folder
// typed there becomes the program folder with the product's folder name appended.
TEST_F(RealSetupWindowTest, BrowseChoosesTheProgramFolderInTheFolderChooser) {
    const std::string tools = folder_ / "Tools";
    testing::MakeFolders(tools);
    ASSERT_TRUE(Start("en_US.UTF-8"));
    ASSERT_TRUE(FirstPage());
    Click(540, 372);
    Click(563, 473);
    const auto chooserShown = [&] {
        for (const std::string& id : display_.VisibleWindowsOf(setup_->Pid())) {
            if (display_.RunTool({"/usr/bin/xdotool", "getwindowname", id}) ==
                "Select a folder from the list below, and then click OK.\n") {
                return true;
            }
        }
        return false;
    };
    ASSERT_TRUE(testing::WaitUntil(chooserShown, 10s, 100ms));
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

}  // namespace
}  // namespace norvik
