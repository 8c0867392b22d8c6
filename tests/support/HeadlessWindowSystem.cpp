/*
 * Runs the headless window system. Windows register by pointer and serial, and a deque guarded by
 * taskLock_ and a condition variable carries work posted from any thread to the UI thread.
 * RunModal and RunPendingTasks both drain that queue one task at a time, popping under the lock
 * and running outside it, so tasks can post more. Message boxes and layered-window records are
 * kept for tests to read.
 */
#include "tests/support/HeadlessWindowSystem.h"

#include <algorithm>
#include <cstdio>

#include "tests/support/HeadlessWindowHost.h"

namespace norvik {

HeadlessWindowSystem::HeadlessWindowSystem() : uiThread_(std::this_thread::get_id()) {}

HeadlessWindowSystem::~HeadlessWindowSystem() = default;

void HeadlessWindowSystem::SetDpi(int dpi) {
    dpi_ = dpi;
}

void HeadlessWindowSystem::SetShownHook(std::function<void(HeadlessWindowHost&)> hook) {
    shownHook_ = std::move(hook);
}

std::unique_ptr<IWindowHost> HeadlessWindowSystem::CreateHostWindow(
    const HostWindowRequest& request, IWindowHostEvents& events) {
    // A zero or negative size fails too, so a request of width 0 returns null.
    if (creationFails_ || request.width <= 0 || request.height <= 0) {
        return nullptr;
    }
    auto window = std::make_unique<HeadlessWindowHost>(*this, request, events);
    windows_.push_back(window.get());
    return window;
}

int HeadlessWindowSystem::RunModal(IWindowHost& window) {
    // The window must be one this system created, since it is cast to HeadlessWindowHost.
    auto& host = static_cast<HeadlessWindowHost&>(window);
    while (!host.Ended()) {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> lock(taskLock_);
            // Waits up to idleLimit_ for a task or the window's end; with the default 30000 ms, a
            // window nobody closes ends after 30 idle seconds with kIdleResult.
            const bool ready = taskReady_.wait_for(lock, idleLimit_,
                                                   [&] { return !tasks_.empty() || host.Ended(); });
            if (!ready) {
                std::fprintf(stderr, "HeadlessWindowSystem: modal loop idle, window ended.\n");
                host.EndModal(kIdleResult);
                break;
            }
            // Woken by the window ending while no task is queued.
            if (tasks_.empty()) {
                break;
            }
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        // Runs outside the lock so the task can post more work or end the window.
        task();
    }
    return host.Result();
}

void HeadlessWindowSystem::RunPendingTasks() {
    for (;;) {
        std::function<void()> task;
        {
            std::lock_guard<std::mutex> lock(taskLock_);
            if (tasks_.empty()) {
                return;
            }
            task = std::move(tasks_.front());
            tasks_.pop_front();
        }
        task();
    }
}

void HeadlessWindowSystem::PostToUiThread(std::function<void()> task) {
    {
        std::lock_guard<std::mutex> lock(taskLock_);
        tasks_.push_back(std::move(task));
    }
    taskReady_.notify_all();
}

void HeadlessWindowSystem::SetComposited(bool composited) {
    composited_ = composited;
    // Iterates over a copy because a handler may create or destroy windows, which changes
    // windows_.
    const std::vector<HeadlessWindowHost*> windows = windows_;
    for (HeadlessWindowHost* window : windows) {
        window->NotifyCompositionChanged();
    }
}

std::unique_ptr<ILayeredWindow> HeadlessWindowSystem::CreateLayeredWindow(
    IWindowHost&, const std::wstring& className) {
    layeredWindows_.push_back(std::make_shared<LayeredWindowRecord>());
    layeredWindows_.back()->className = className;
    return std::make_unique<HeadlessLayeredWindow>(layeredWindows_.back());
}

bool HeadlessWindowSystem::ChooseFolder(const FolderChooserLooks& looks,
                                        const std::wstring& startFolder, std::wstring& chosen) {
    lastFolderChooser_ = looks;
    // Without folderChoice_, the chooser counts as cancelled and chosen is left unchanged.
    return folderChoice_ && folderChoice_(looks.prompt, startFolder, chosen);
}

void HeadlessWindowSystem::ShowMessageBox(IWindowHost* owner, const std::wstring& text,
                                          const std::wstring& caption) {
    std::lock_guard<std::mutex> lock(messageBoxLock_);
    messageBoxes_.push_back({text, caption, owner != nullptr});
}

std::vector<HeadlessWindowSystem::ShownMessageBox> HeadlessWindowSystem::MessageBoxes() const {
    std::lock_guard<std::mutex> lock(messageBoxLock_);
    return messageBoxes_;
}

void HeadlessWindowSystem::WindowShown(HeadlessWindowHost& window) {
    const int serial = window.Serial();
    // Captures the serial rather than the pointer, so a window destroyed before the task runs is
    // skipped; it is looked up again after the paint in case painting destroyed it.
    PostToUiThread([this, serial] {
        if (HeadlessWindowHost* shown = FindAlive(serial)) {
            shown->RequestPaint();
        }
        if (HeadlessWindowHost* shown = FindAlive(serial); shown != nullptr && shownHook_) {
            shownHook_(*shown);
        }
    });
}

void HeadlessWindowSystem::WindowGone(HeadlessWindowHost& window) {
    windows_.erase(std::remove(windows_.begin(), windows_.end(), &window), windows_.end());
}

HeadlessWindowHost* HeadlessWindowSystem::FindAlive(int serial) const {
    for (HeadlessWindowHost* window : windows_) {
        if (window->Serial() == serial) {
            return window;
        }
    }
    return nullptr;
}

void HeadlessWindowSystem::Wake() {
    { std::lock_guard<std::mutex> lock(taskLock_); }
    taskReady_.notify_all();
}

}  // namespace norvik
