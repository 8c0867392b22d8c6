/*
 * Holds the process's single window system behind one mutex: GetWindowSystem makes the GTK one on
 * first use, and InstallWindowSystem replaces whatever is held.
 */
#include "platform/window/WindowSystem.h"

#include <mutex>

#include "platform/window/GtkWindowSystem.h"

namespace norvik {
namespace {

struct InstalledSystem {
    std::mutex lock;
    std::unique_ptr<IWindowSystem> system;
    bool gtkTried = false;
};

// Never destroyed: threads may still post to the UI while the process ends.
InstalledSystem& Installed() {
    static auto* installed = new InstalledSystem;
    return *installed;
}

}  // namespace

IWindowSystem* GetWindowSystem() {
    InstalledSystem& installed = Installed();
    std::lock_guard<std::mutex> lock(installed.lock);
    // gtkTried keeps a failed GTK attempt from being retried, so later calls return null; once a
    // system is held, no GTK one replaces it.
    if (!installed.system && !installed.gtkTried) {
        installed.gtkTried = true;
        installed.system = MakeGtkWindowSystem();
    }
    return installed.system.get();
}

void InstallWindowSystem(std::unique_ptr<IWindowSystem> system) {
    InstalledSystem& installed = Installed();
    std::lock_guard<std::mutex> lock(installed.lock);
    installed.system = std::move(system);
}

}  // namespace norvik
