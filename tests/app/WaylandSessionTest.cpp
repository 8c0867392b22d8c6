// The setup in a Wayland session (Debian's weston, headless): it opens its window through
// XWayland when the session offers it, and says in one sentence why it cannot when it does not.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

#include "platform/process/ProgramOutput.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/Waiting.h"

namespace norvik {
namespace {

using namespace std::chrono_literals;
using testing::ChildProcess;

// The socket's file name inside XDG_RUNTIME_DIR, given to weston and to the setup as
// WAYLAND_DISPLAY.
constexpr char kWaylandSocket[] = "norvik-wayland";

// A headless weston on a socket in a private runtime folder, with or without XWayland; stopped
// by its id when it goes.
class WestonSession {
  public:
    WestonSession(const std::string& runtime, bool xwayland) : runtime_(runtime) {
        // Made private to its owner, as a runtime folder is expected to be.
        chmod(runtime.c_str(), 0700);
        // The headless backend needs no screen, --idle-time=0 turns off weston's idle timeout, and
        // the log goes where Ready reads it.
        std::vector<std::string> argv{"/usr/bin/weston", "--backend=headless-backend.so",
                                      std::string("--socket=") + kWaylandSocket, "--idle-time=0",
                                      "--log=" + runtime + "/weston.log"};
        if (xwayland) {
            argv.push_back("--xwayland");
        }
        // Only XDG_RUNTIME_DIR is passed, so the socket lands in this folder.
        weston_ = std::make_unique<ChildProcess>(
            argv, std::map<std::string, std::string>{{"XDG_RUNTIME_DIR", runtime}});
    }

    // Whether the compositor listens, and (with XWayland) the X display it offers, ":<n>".
    bool Ready(std::string* xDisplay) const {
        // Polls every 100 ms for 20 s and returns whether it succeeded. The socket must exist
        // first. When xDisplay is given, weston's log must also name the X display, so a line
        // "xserver listening on display :2" sets ":2".
        return testing::WaitUntil(
            [&] {
                if (!testing::PathExists(runtime_ + "/" + kWaylandSocket)) {
                    return false;
                }
                if (xDisplay == nullptr) {
                    return true;
                }
                std::smatch found;
                const std::string log = testing::ReadTextFile(runtime_ + "/weston.log");
                if (!std::regex_search(log, found,
                                       std::regex("xserver listening on display (:\\d+)"))) {
                    return false;
                }
                *xDisplay = found[1];
                return true;
            },
            20s, 100ms);
    }

  private:
    std::string runtime_;
    std::unique_ptr<ChildProcess> weston_;
};

TEST(WaylandSessionTest, WindowOpensThroughXWayland) {
    ASSERT_TRUE(testing::PathExists("/usr/bin/weston")) << "tools/build.sh installs weston";
    testing::TemporaryFolder folder;
    testing::ScopedUserHome user(folder.Path());
    const std::string runtime = folder / "runtime";
    testing::MakeFolders(runtime);
    WestonSession session(runtime, true);
    std::string xDisplay;
    // On failure the weston log is printed to show why.
    ASSERT_TRUE(session.Ready(&xDisplay)) << testing::ReadTextFile(runtime + "/weston.log");
    // The session's own environment: no backend is chosen for the setup, GTK would take Wayland.
    ChildProcess setup({NORVIK_SETUP_BINARY}, {{"WAYLAND_DISPLAY", kWaylandSocket},
                                               {"XDG_RUNTIME_DIR", runtime},
                                               {"DISPLAY", xDisplay},
                                               {"NO_AT_BRIDGE", "1"},
                                               {"LC_ALL", "C.UTF-8"}});
    ASSERT_TRUE(setup.Started());
    std::string found;
    // Each try starts a fresh xdotool search on the XWayland display and waits up to 5 s for its
    // output and its exit; any printed id means the window exists there.
    EXPECT_TRUE(testing::WaitUntil(
        [&] {
            ChildProcess search(
                {"/usr/bin/xdotool", "search", "--name", "^Norvik Zentaro Downloader Installer$"},
                {{"DISPLAY", xDisplay}});
            found = search.ReadOutput(5s);
            search.Wait(5s);
            return !found.empty();
        },
        20s, 200ms))
        << "the setup window is an X11 window of the session's XWayland";
    // The setup still has its window open, so it is stopped rather than waited for.
    setup.Stop();
}

TEST(WaylandSessionTest, WithoutXWaylandSaysSoInOneSentence) {
    ASSERT_TRUE(testing::PathExists("/usr/bin/weston")) << "tools/build.sh installs weston";
    testing::TemporaryFolder folder;
    testing::ScopedUserHome user(folder.Path());
    const std::string runtime = folder / "runtime";
    testing::MakeFolders(runtime);
    WestonSession session(runtime, false);
    // With no xDisplay asked for, only the socket is waited for.
    ASSERT_TRUE(session.Ready(nullptr));
    // Changes this process's environment, which the setup started below inherits.
    testing::ScopedEnvironment environment;
    // With DISPLAY unset, the session offers the setup no X display.
    environment.Unset("DISPLAY");
    environment.Set("WAYLAND_DISPLAY", kWaylandSocket);
    environment.Set("XDG_RUNTIME_DIR", runtime);
    std::string printed;
    const int code = RunProgramForOutput(
        NORVIK_SETUP_BINARY, {}, "",
        [&](const char* bytes, std::size_t count) { printed.append(bytes, count); });
    // The setup must end with code 1 and print exactly one sentence.
    EXPECT_EQ(code, 1);
    EXPECT_EQ(printed,
              "no X11 display in this Wayland session: the setup window needs XWayland, so enable "
              "XWayland (DISPLAY must be set) or run under Xvfb\n");
}

}  // namespace
}  // namespace norvik
