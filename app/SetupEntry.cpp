#include "app/SetupEntry.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/TextCodec.h"
#include "platform/files/FileChecks.h"
#include "platform/window/WindowSystem.h"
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
#include "ui/WindowPlacement.h"

namespace norvik {
namespace {

constexpr char kSetupVersion[] = "1.0.6.0";

// The setup window and the info view live until the process ends: worker threads may still
// use them while it does.
SetupDlg& SetupWindow(InfoViewDlg* infoView = nullptr) {
    static auto* window = [infoView] {
        SetupHooks hooks;
        hooks.infoView = infoView;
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

}  // namespace

int RunSetupProgram() {
    const bool infoViewShown = MakeInfoViewIfEnabled();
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
    } else {
        SetupDlg& window = SetupWindow(infoViewShown ? &InfoView() : nullptr);
        window.SetWindowProcedure(MainDialogProc);
        DialogBoxModal(window, nullptr, kSetupDialogTemplate);
        window.ReleaseThreads();
    }
    LogLine("Exit app.");
    return exitCode;
}

}  // namespace norvik
