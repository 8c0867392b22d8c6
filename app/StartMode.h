#pragma once

namespace norvik {

// The switches the setup gives itself; any other argument changes nothing.
inline constexpr char kRootHelperSwitch[] = "--norvik-root-helper";
inline constexpr char kWindowSideSwitch[] = "--norvik-window-side";
// The window side of a split finds its end of the helper's socket here, and on the number after
// the next the raw ICMP socket root opened for its pings, when root could.
inline constexpr int kWindowSideSocket = 3;
inline constexpr int kWindowSidePingSocket = kWindowSideSocket + 2;

// How this start of the program runs.
enum class StartMode {
    RootHelper,    // root, started with the helper's switch: the helper on standard input/output
    WindowSide,    // the desktop user, started by a split with its socket: the window side
    SplitForUser,  // root with a desktop user behind it (SUDO_UID, PKEXEC_UID): split at once
    AskForRights,  // a plain user: the helper is asked for through pkexec
    OneProcess,    // root with nobody behind it: everything in this one process
};

// The mode from the command line, the user the process runs as and the desktop user behind it.
StartMode ChooseStartMode(int argc, char** argv);

}  // namespace norvik
