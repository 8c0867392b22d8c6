#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/window/LayeredWindow.h"
#include "platform/window/WindowHost.h"

namespace norvik {

// What a new window looks like at first: client size, title, owner, whether it is modal (its
// owner then takes no input while it runs) and whether the window manager gives it a frame with
// a caption (the skinned windows draw their own).
struct HostWindowRequest {
    int width = 0;
    int height = 0;
    std::wstring title;
    IWindowHost* parent = nullptr;
    bool modal = true;
    bool framed = false;
};

// What the folder chooser shows: the window it is modal for and placed over (null for none), the
// prompt as its title, and the labels of its accept and cancel buttons.
struct FolderChooserLooks {
    IWindowHost* owner = nullptr;
    std::wstring prompt;
    std::wstring acceptLabel;
    std::wstring cancelLabel;
};

// The display side of the program: makes windows, runs their modal loops and carries work to
// the UI thread. The GTK one serves the program; the headless one serves tests.
class IWindowSystem {
  public:
    virtual ~IWindowSystem() = default;

    // A hidden window that reports to events (which must outlive it); null when none can be
    // made. UI thread only.
    virtual std::unique_ptr<IWindowHost> CreateHostWindow(const HostWindowRequest& request,
                                                          IWindowHostEvents& events) = 0;
    // Runs the window's events until its EndModal, and returns that result. Runs nested when a
    // modal window opens another. UI thread only.
    virtual int RunModal(IWindowHost& window) = 0;
    // Whether the calling thread is the UI thread.
    virtual bool IsUiThread() const = 0;
    // Runs task on the UI thread the next time its loop is idle; any thread.
    virtual void PostToUiThread(std::function<void()> task) = 0;

    // Whether the screen composites windows, so that pictures with alpha blend over what lies
    // below them. UI thread only.
    virtual bool IsComposited() const = 0;
    // A hidden layered window belonging to owner, kept directly below it, whose window class is
    // className; null when the screen cannot show pictures with alpha at all. UI thread only.
    virtual std::unique_ptr<ILayeredWindow> CreateLayeredWindow(IWindowHost& owner,
                                                                const std::wstring& className) = 0;
    // Lets the user pick a folder, starting at startFolder, in a chooser that looks as told. True
    // with the picked folder's path in chosen; false when the user cancelled. UI thread only.
    virtual bool ChooseFolder(const FolderChooserLooks& looks, const std::wstring& startFolder,
                              std::wstring& chosen) = 0;
    // The system's plain message box: text, caption and one OK button over owner (null for
    // none); returns once the user has dismissed it. UI thread only.
    virtual void ShowMessageBox(IWindowHost* owner, const std::wstring& text,
                                const std::wstring& caption) = 0;
};

// The process's window system: the one installed, else the GTK one made on first use on the
// calling thread (which becomes the UI thread). Null when no display can be opened.
IWindowSystem* GetWindowSystem();
// Makes system the process's window system (tests install a headless one before any window).
void InstallWindowSystem(std::unique_ptr<IWindowSystem> system);

}  // namespace norvik
