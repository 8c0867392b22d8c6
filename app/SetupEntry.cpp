#include "app/SetupEntry.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/DesktopUserSplit.h"
#include "app/RootHelper.h"
#include "app/RootHelperRequest.h"
#include "app/StartMode.h"
#include "download/IcmpPinger.h"
#include "platform/DesktopUser.h"
#include "platform/TextCodec.h"
#include "platform/files/FileChecks.h"
#include "platform/window/WindowSystem.h"
#include "setup/HelperMachineSteps.h"
#include "setup/SetupDlg.h"
#include "system/DebugSettings.h"
#include "system/DocumentsPath.h"
#include "system/InstallLog.h"
#include "system/ProcessValues.h"
#include "system/SystemVersion.h"
#include "telemetry/CrashHandler.h"
#include "ui/CWndShadow.h"
#include "ui/DialogRunner.h"
#include "ui/InfoViewDlg.h"
#include "ui/SystemMessageBox.h"
#include "ui/WindowPlacement.h"

namespace norvik {
namespace {

constexpr char kSetupVersion[] = "1.0.6.0";
constexpr char kRightsNotGiven[] =
    "Installing Norvik Zentaro Downloader needs administrator rights, and they were not given.";

// The setup window and the info view live until the process ends: worker threads may still
// use them while it does.
SetupDlg& SetupWindow(InfoViewDlg* infoView = nullptr,
                      std::shared_ptr<IMachineSteps> machineSteps = nullptr) {
    static auto* window = [infoView, &machineSteps] {
        SetupHooks hooks;
        hooks.infoView = infoView;
        if (machineSteps) {
            hooks.sources.machineSteps = std::move(machineSteps);
        }
        return new SetupDlg(std::move(hooks));
    }();
    return *window;
}

InfoViewDlg& InfoView() {
    static auto* view = new InfoViewDlg;
    return *view;
}

int ForwardToInfoView(const char* message) {
    InfoView().AddLogLine(message);
    return 0;
}

// The testers' info view's window, while it exists.
std::unique_ptr<ModelessDialog>& InfoViewWindow() {
    static std::unique_ptr<ModelessDialog> modeless;
    return modeless;
}

// The testers' info view, when the debug settings ask for it: made before the log opens, so its
// log page holds every line, and shown once the setup window shows.
bool MakeInfoViewIfEnabled() {
    if (!FileExists(ToNarrow(DebugSettingsPath())) || ReadDebugSetting("show_info_view") != 1 ||
        GetWindowSystem() == nullptr) {
        return false;
    }
    InfoViewWindow() = CreateDialogModeless(InfoView(), nullptr, kInfoViewTemplate);
    return InfoViewWindow() != nullptr;
}

// Beside the setup window and above it: shown once the setup window has been shown and raised.
void ShowInfoViewBeside(IWindowHost* setupWindow) {
    IWindowSystem* system = GetWindowSystem();
    if (!InfoViewWindow() || system == nullptr) {
        return;
    }
    system->PostToUiThread([setupWindow] {
        IWindowHost* window = InfoViewWindow() ? InfoViewWindow()->Window() : nullptr;
        if (window == nullptr || window->IsVisible()) {
            return;
        }
        const PixelRect size = window->GetWindowRect();
        const PixelRect place =
            PlaceBeside(setupWindow->GetWindowRect(), size.Width(), size.Height(),
                        {0, 0, setupWindow->ScreenWidth(), setupWindow->ScreenHeight()});
        window->MoveWindow(place.left, place.top, place.Width(), place.Height());
        window->Show(ShowMode::Show);
    });
}

// Why no window opens, in one sentence: a Wayland session without XWayland is named as such.
std::string NoDisplaySentence() {
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (wayland != nullptr && *wayland != '\0') {
        return "no X11 display in this Wayland session: the setup window needs XWayland, so "
               "enable XWayland (DISPLAY must be set) or run under Xvfb";
    }
    return "no display: set DISPLAY or run under Xvfb";
}

// Every message of the setup window passes here first.
int MainDialogProc(IWindowHost* window, unsigned message, WPARAM wParam, LPARAM lParam) {
    SetupDlg& setupWindow = SetupWindow();
    setupWindow.FollowShadow(window, message, wParam, lParam);
    InstallCrashHandler();
    EnsureRunId();
    const int result = setupWindow.DialogProc(window, message, wParam, lParam);
    if (message == WM_SHOWWINDOW && wParam != 0 && window != nullptr) {
        ShowInfoViewBeside(window);
    }
    return result;
}

// How the machine-wide steps are reached.
struct MachineReach {
    std::shared_ptr<IMachineSteps> steps;  // the root helper's; null: this process does them
    bool refused = false;                  // a plain user was not given administrator rights
};

// The window side: start-up, the setup window, shut-down.
int RunSetupProgram(MachineReach reach) {
    const bool infoViewShown = !reach.refused && MakeInfoViewIfEnabled();
    ILog& log = GetLog();
    log.SetLogCallback(ForwardToInfoView);
    log.Open(InstallLogPath());
    LogLine("Setup Init. Version %s", kSetupVersion);
    LogLine(Is64BitOS() ? "System Mode : x64" : "System Mode : x86");
    if (IsTestMode()) {
        LogLine("Test Mode : true\n");
    }
    RegisterShadowClass();
    int exitCode = 0;
    if (GetWindowSystem() == nullptr) {
        std::fprintf(stderr, "%s\n", NoDisplaySentence().c_str());
        exitCode = 1;
    } else if (reach.refused) {
        std::fprintf(stderr, "%s\n", kRightsNotGiven);
        const std::atomic<bool> never{false};
        ShowSystemMessageBox(nullptr, ToWide(kRightsNotGiven), L"Norvik Zentaro Downloader", never);
        exitCode = 1;
    } else {
        SetupDlg& window =
            SetupWindow(infoViewShown ? &InfoView() : nullptr, std::move(reach.steps));
        window.SetWindowProcedure(MainDialogProc);
        DialogBoxModal(window, nullptr, kSetupDialogTemplate);
        window.ReleaseThreads();
    }
    LogLine("Exit app.");
    return exitCode;
}

// A plain user's start: the helper through pkexec, before any window; without a display there is
// nothing to install with and nobody to ask.
int RunWithRightsAsked() {
    if (GetWindowSystem() == nullptr) {
        return RunSetupProgram(MachineReach{});
    }
    UniqueFd socket;
    pid_t pkexec = -1;
    if (!AskForRootHelper(socket, pkexec)) {
        return RunSetupProgram(MachineReach{nullptr, true});
    }
    // pkexec and the helper end once this process, and with it the socket, is gone.
    return RunSetupProgram(MachineReach{MakeHelperMachineSteps(std::move(socket)), false});
}

bool IsRawIcmpSocket(int fd) {
    int type = 0;
    int protocol = 0;
    socklen_t size = sizeof(type);
    if (getsockopt(fd, SOL_SOCKET, SO_TYPE, &type, &size) != 0) {
        return false;
    }
    size = sizeof(protocol);
    return type == SOCK_RAW && getsockopt(fd, SOL_SOCKET, SO_PROTOCOL, &protocol, &size) == 0 &&
           protocol == IPPROTO_ICMP;
}

// The window side a split started: its helper is on the agreed descriptor, and root's ping
// socket beside it when root could open one.
int RunAsWindowSide() {
    if (IsRawIcmpSocket(kWindowSidePingSocket) &&
        fcntl(kWindowSidePingSocket, F_SETFD, FD_CLOEXEC) == 0) {
        IcmpPinger::KeepRawSocket(kWindowSidePingSocket);
    }
    UniqueFd socket(kWindowSideSocket);
    if (!WaitForHelperReady(socket.Get())) {
        return RunSetupProgram(MachineReach{nullptr, true});
    }
    return RunSetupProgram(MachineReach{MakeHelperMachineSteps(std::move(socket)), false});
}

}  // namespace

int StartSetup(int argc, char** argv) {
    switch (ChooseStartMode(argc, argv)) {
        case StartMode::RootHelper:
            return RunRootHelperOnStandardInput();
        case StartMode::WindowSide:
            return RunAsWindowSide();
        case StartMode::SplitForUser:
            return SplitForDesktopUser(*FindDesktopUser());
        case StartMode::AskForRights:
            return RunWithRightsAsked();
        case StartMode::OneProcess:
            break;
    }
    return RunSetupProgram(MachineReach{});
}

}  // namespace norvik
