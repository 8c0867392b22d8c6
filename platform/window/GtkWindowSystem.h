#pragma once

#include <functional>
#include <memory>

#include "platform/window/WindowSystem.h"

namespace norvik {

// The GTK 3 window system. Opens the display on the calling thread, which becomes the UI
// thread; null when no display can be opened.
std::unique_ptr<IWindowSystem> MakeGtkWindowSystem();

// Runs task once on the GTK thread when its main loop is next idle; callable from any thread.
void PostToGtkThread(std::function<void()> task);

}  // namespace norvik
