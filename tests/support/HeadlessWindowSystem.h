#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/window/WindowSystem.h"
#include "tests/support/HeadlessLayeredWindow.h"

namespace norvik {

class HeadlessWindowHost;

// A window system without a display, for tests: windows are pictures in memory, input is
// injected, and a modal loop runs the tasks posted to the UI thread (the thread that made the
// system) until its window ends.
class HeadlessWindowSystem final : public IWindowSystem {
  public:
    // The result of a modal run that the idle limit ended.
    static constexpr int kIdleResult = -2;

    // A 1920 × 1080 screen at 96 DPI.
    HeadlessWindowSystem();
    ~HeadlessWindowSystem() override;

    void SetDpi(int dpi);
    // Windows made from now on have pictures of this scale (2: a doubled screen); 1 at first.
    void SetScaleFactor(int scale) { scale_ = scale; }
    // Makes every later CreateHostWindow fail.
    void SetWindowCreationFails(bool fails) { creationFails_ = fails; }
    // hook runs inside the modal loop, on the UI thread, after a window is first shown and has
    // been asked to paint; tests drive the window from it.
    void SetShownHook(std::function<void(HeadlessWindowHost&)> hook);
    // A modal loop that gets no task for this long ends its window with kIdleResult, so that a
    // test that forgot to close a window fails instead of hanging.
    void SetIdleLimit(std::chrono::milliseconds limit) { idleLimit_ = limit; }

    // Whether the screen composites; changing it tells every window.
    void SetComposited(bool composited);
    // Every layered window made so far, oldest first.
    const std::vector<std::shared_ptr<LayeredWindowRecord>>& LayeredWindows() const {
        return layeredWindows_;
    }
    // Answers the folder chooser: given the prompt and the start folder, true with the picked
    // folder, or false (cancelled). Without one, every chooser is cancelled.
    using FolderChoice = std::function<bool(const std::wstring& prompt,
                                            const std::wstring& startFolder, std::wstring& chosen)>;
    void SetFolderChoice(FolderChoice choice) { folderChoice_ = std::move(choice); }
    // How the last folder chooser looked.
    const FolderChooserLooks& LastFolderChooser() const { return lastFolderChooser_; }
    // One plain message box as it was shown; each is dismissed at once.
    struct ShownMessageBox {
        std::wstring text;
        std::wstring caption;
        bool owned = false;
    };
    // Every plain message box shown so far, oldest first; any thread.
    std::vector<ShownMessageBox> MessageBoxes() const;

    int ScreenWidth() const { return screenWidth_; }
    int ScreenHeight() const { return screenHeight_; }
    int Dpi() const { return dpi_; }
    int ScaleFactor() const { return scale_; }

    std::unique_ptr<IWindowHost> CreateHostWindow(const HostWindowRequest& request,
                                                  IWindowHostEvents& events) override;
    int RunModal(IWindowHost& window) override;
    // On the UI thread: runs the tasks posted so far (and those they post), as the modal loop
    // would once the caller returns to it; for tests that drive the window from inside it.
    void RunPendingTasks();
    bool IsUiThread() const override { return std::this_thread::get_id() == uiThread_; }
    void PostToUiThread(std::function<void()> task) override;
    bool IsComposited() const override { return composited_; }
    std::unique_ptr<ILayeredWindow> CreateLayeredWindow(IWindowHost& owner,
                                                        const std::wstring& className) override;
    bool ChooseFolder(const FolderChooserLooks& looks, const std::wstring& startFolder,
                      std::wstring& chosen) override;
    void ShowMessageBox(IWindowHost* owner, const std::wstring& text,
                        const std::wstring& caption) override;

  private:
    friend class HeadlessWindowHost;
    void WindowShown(HeadlessWindowHost& window);
    void WindowGone(HeadlessWindowHost& window);
    HeadlessWindowHost* FindAlive(int serial) const;
    int NextSerial() { return ++lastSerial_; }
    void Wake();

    const std::thread::id uiThread_;
    int screenWidth_ = 1920;
    int screenHeight_ = 1080;
    int dpi_ = 96;
    int scale_ = 1;
    bool creationFails_ = false;
    bool composited_ = false;
    std::vector<std::shared_ptr<LayeredWindowRecord>> layeredWindows_;
    FolderChoice folderChoice_;
    FolderChooserLooks lastFolderChooser_;
    mutable std::mutex messageBoxLock_;
    std::vector<ShownMessageBox> messageBoxes_;
    int lastSerial_ = 0;
    std::chrono::milliseconds idleLimit_{30000};
    std::function<void(HeadlessWindowHost&)> shownHook_;
    std::vector<HeadlessWindowHost*> windows_;
    std::mutex taskLock_;
    std::condition_variable taskReady_;
    std::deque<std::function<void()>> tasks_;
};

}  // namespace norvik
