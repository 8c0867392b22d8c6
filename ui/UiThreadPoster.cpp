/*
 * Each piece of work is wrapped with a weak reference to alive_, so once the poster is destroyed
 * the reference expires and the work is skipped.
 */
#include "ui/UiThreadPoster.h"

#include "platform/window/WindowSystem.h"

namespace norvik {

void UiThreadPoster::Post(std::function<void()> work) const {
    IWindowSystem* system = GetWindowSystem();
    if (system == nullptr) {
        return;
    }
    system->PostToUiThread([alive = std::weak_ptr<char>(alive_), work = std::move(work)] {
        if (!alive.expired()) {
            work();
        }
    });
}

}  // namespace norvik
