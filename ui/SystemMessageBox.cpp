/*
 * On the UI thread the system message box is shown directly. From any other thread it is posted
 * there, and the caller polls every 10 ms until the box is dismissed or giveUp is set.
 */
#include "ui/SystemMessageBox.h"

#include <chrono>
#include <memory>
#include <thread>

#include "platform/window/WindowSystem.h"

namespace norvik {

void ShowSystemMessageBox(IWindowHost* owner, const std::wstring& text, const std::wstring& caption,
                          const std::atomic<bool>& giveUp) {
    IWindowSystem* system = GetWindowSystem();
    if (system == nullptr) {
        return;
    }
    if (system->IsUiThread()) {
        system->ShowMessageBox(owner, text, caption);
        return;
    }
    // The flag is shared so that the posted task can still set it after a caller that gave up has
    // returned.
    auto dismissed = std::make_shared<std::atomic<bool>>(false);
    system->PostToUiThread([system, owner, text, caption, dismissed] {
        system->ShowMessageBox(owner, text, caption);
        *dismissed = true;
    });
    while (!*dismissed && !giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace norvik
