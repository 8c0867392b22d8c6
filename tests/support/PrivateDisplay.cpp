/*
 * Runs a private Xvfb server and drives it through child processes. The constructor starts the
 * server and learns its display name, which every later call passes on: as DISPLAY to xdotool in
 * RunTool(), and to CaptureScreen() in Screenshot(). Window lookups build on RunTool():
 * FindWindowOf() polls VisibleWindowsOf() and hands the first id to PlaceOf().
 */
#include "tests/support/PrivateDisplay.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <sstream>

#include "tests/support/ScreenCapture.h"
#include "tests/support/Waiting.h"

namespace norvik::testing {

using Clock = std::chrono::steady_clock;

// Xvfb picks a free display itself and writes its number to descriptor 3; `ready` receives the
// descriptor this process reads that number from, and stays negative when none was set up.
PrivateDisplay::PrivateDisplay(int width, int height) : width_(width), height_(height) {
    int ready = -1;
    server_ = std::make_unique<ChildProcess>(
        std::vector<std::string>{"/usr/bin/Xvfb", "-displayfd", "3", "-screen", "0",
                                 std::to_string(width) + "x" + std::to_string(height) + "x24",
                                 "-nolisten", "tcp", "-noreset"},
        std::map<std::string, std::string>{}, 3, &ready);
    if (!server_->Started() || ready < 0) {
        return;
    }
    // Reads the number one character at a time until a newline, end of file or read error, e.g.
    // "7\n" gives ":7". Polling in 100 ms steps lets the 20 s deadline end the wait on a server
    // that never writes. When nothing arrives, name_ stays empty, which is how Name() reports the
    // failure.
    std::string number;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    char letter;
    while (Clock::now() < deadline) {
        pollfd wait{ready, POLLIN, 0};
        if (poll(&wait, 1, 100) <= 0) {
            continue;
        }
        if (read(ready, &letter, 1) != 1 || letter == '\n') {
            break;
        }
        number += letter;
    }
    close(ready);
    if (!number.empty()) {
        name_ = ":" + number;
    }
}

PrivateDisplay::~PrivateDisplay() {
    server_->Stop();
}

std::unique_ptr<PixelSurface> PrivateDisplay::Screenshot() const {
    return CaptureScreen(name_, width_, height_);
}

std::string PrivateDisplay::RunTool(const std::vector<std::string>& argv) const {
    ChildProcess tool(argv, {{"DISPLAY", name_}});
    if (!tool.Started()) {
        return {};
    }
    // Output is read for up to 10 s, then the tool is waited for up to 10 s more.
    std::string output = tool.ReadOutput(std::chrono::seconds(10));
    tool.Wait(std::chrono::seconds(10));
    return output;
}

std::vector<std::string> PrivateDisplay::VisibleWindowsOf(pid_t pid) const {
    std::istringstream ids(
        RunTool({"/usr/bin/xdotool", "search", "--onlyvisible", "--pid", std::to_string(pid)}));
    std::vector<std::string> windows;
    // xdotool prints one id per line; splitting on whitespace also skips blank lines.
    for (std::string id; ids >> id;) {
        windows.push_back(id);
    }
    return windows;
}

std::optional<WindowPlace> PrivateDisplay::FindWindowOf(pid_t pid) const {
    std::vector<std::string> windows;
    const auto windowShown = [&] {
        windows = VisibleWindowsOf(pid);
        return !windows.empty();
    };
    // Polls every 100 ms for up to 20 s; windows keeps the ids of the last poll, and the first one
    // is used.
    if (!WaitUntil(windowShown, std::chrono::seconds(20), std::chrono::milliseconds(100))) {
        return std::nullopt;
    }
    return PlaceOf(windows.front());
}

WindowPlace PrivateDisplay::PlaceOf(const std::string& windowId) const {
    std::istringstream shell(
        RunTool({"/usr/bin/xdotool", "getwindowgeometry", "--shell", windowId}));
    std::map<std::string, int> values;
    std::string line;
    // Parses the KEY=value lines of --shell output, e.g. "WIDTH=640" sets width 640. A missing key
    // reads as 0 through the map's default, and so does a value atoi cannot read.
    while (std::getline(shell, line)) {
        const auto equals = line.find('=');
        if (equals != std::string::npos) {
            values[line.substr(0, equals)] = std::atoi(line.c_str() + equals + 1);
        }
    }
    return WindowPlace{values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]};
}

}  // namespace norvik::testing
