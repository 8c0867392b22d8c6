#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/window/PixelSurface.h"
#include "tests/support/ChildProcess.h"

namespace norvik::testing {

// A top-level window's place on the screen.
struct WindowPlace {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// A private X server (Xvfb) on a display number it chooses itself (-displayfd), with a
// width × height × 24 screen; stopped by its process id when it goes.
class PrivateDisplay {
  public:
    PrivateDisplay(int width, int height);
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    // ":<n>", or empty when the server did not start.
    const std::string& Name() const { return name_; }
    // The whole screen; null when it cannot be read.
    std::unique_ptr<PixelSurface> Screenshot() const;
    // Runs a tool (xdotool …) on this display and returns what it printed.
    std::string RunTool(const std::vector<std::string>& argv) const;
    // The ids of the process's visible windows (xdotool search --onlyvisible --pid).
    std::vector<std::string> VisibleWindowsOf(pid_t pid) const;
    // The process's first visible window's place, waiting up to 20 s for it to show.
    std::optional<WindowPlace> FindWindowOf(pid_t pid) const;
    // The window's place.
    WindowPlace PlaceOf(const std::string& windowId) const;

  private:
    int width_;
    int height_;
    std::unique_ptr<ChildProcess> server_;
    std::string name_;
};

}  // namespace norvik::testing
