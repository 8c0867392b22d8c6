#pragma once

#include <atomic>
#include <string>

#include "platform/window/WindowHost.h"

namespace norvik {

// Shows the system's plain message box (text, caption, one OK button) over owner from any
// thread, on the UI thread. The caller waits until it has been dismissed, or until giveUp turns
// true (its window is closing and the box may never be shown).
void ShowSystemMessageBox(IWindowHost* owner, const std::wstring& text, const std::wstring& caption,
                          const std::atomic<bool>& giveUp);

}  // namespace norvik
