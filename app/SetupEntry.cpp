#include "app/SetupEntry.h"

#include <cstdio>
#include <memory>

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

// The testers' info view, when the debug settings ask for it: placed left of the screen's middle
// by its own size, so that it stands beside the setup window.
bool ShowInfoViewIfEnabled() {
    if (!FileExists(ToNarrow(DebugSettingsPath())) || ReadDebugSetting("show_info_view") != 1 ||
        GetWindowSystem() == nullptr) {
        return false;
    }
    static std::unique_ptr<ModelessDialog> modeless;
    modeless = CreateDialogModeless(InfoView(), nullptr, kInfoViewTemplate);
    if (!modeless) {
        return false;
    }
    IWindowHost* window = modeless->Window();
    const PixelRect rect = window->GetWindowRect();
    window->MoveWindow(window->ScreenWidth() / 2 - rect.right / 2,
                       window->ScreenHeight() / 2 - rect.bottom / 2, rect.Width(), rect.Height());
    window->Show(ShowMode::Show);
    return true;
}

// Every message of the setup window passes here first.
int MainDialogProc(IWindowHost* window, unsigned message, WPARAM wParam, LPARAM lParam) {
    SetupDlg& setupWindow = SetupWindow();
    setupWindow.FollowShadow(window, message, wParam, lParam);
    InstallCrashHandler();
    EnsureRunId();
    return setupWindow.DialogProc(window, message, wParam, lParam);
}

}  // namespace

int RunSetupProgram() {
    const bool infoViewShown = ShowInfoViewIfEnabled();
    ILog& log = GetLog();
    log.Open(InstallLogPath());
    log.SetLogCallback(ForwardToInfoView);
    LogLine("Setup Init. Version %s", kSetupVersion);
    LogLine(Is64BitOS() ? "System Mode : x64" : "System Mode : x86");
    if (IsTestMode()) {
        LogLine("Test Mode : true\n");
    }
    RegisterShadowClass();
    int exitCode = 0;
    if (GetWindowSystem() == nullptr) {
        std::fprintf(stderr, "no display: set DISPLAY or run under Xvfb\n");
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
