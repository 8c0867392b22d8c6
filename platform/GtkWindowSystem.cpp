/*
 * Implements the window system on GTK. Windows are GtkWindowHost objects, modal loops spin the
 * default GLib main context, and work from other threads is queued as idle callbacks.
 * MakeGtkWindowSystem must initialise GTK first, and the thread that constructs the system is then
 * taken as the UI thread.
 */
#include "platform/GtkWindowSystem.h"

#include <gtk/gtk.h>

#include <thread>

#include "platform/GtkWindowHost.h"

namespace norvik {
namespace {

class GtkWindowSystem final : public IWindowSystem {
  public:
    GtkWindowSystem() : uiThread_(std::this_thread::get_id()) {}

    std::unique_ptr<IWindowHost> CreateHostWindow(const HostWindowRequest& request,
                                                  IWindowHostEvents& events) override {
        if (request.width <= 0 || request.height <= 0) {
            return nullptr;
        }
        return std::make_unique<GtkWindowHost>(request, events);
    }

    int RunModal(IWindowHost& window) override {
        auto& host = static_cast<GtkWindowHost&>(window);
        // The owner is disabled for the whole loop and enabled again afterwards. Each iteration
        // may block until an event arrives, so the loop ends only after the handled events have
        // made Ended() true.
        host.SetOwnerEnabled(false);
        while (!host.Ended()) {
            g_main_context_iteration(nullptr, TRUE);
        }
        host.SetOwnerEnabled(true);
        return host.Result();
    }

    bool IsUiThread() const override { return std::this_thread::get_id() == uiThread_; }

    void PostToUiThread(std::function<void()> task) override { PostToGtkThread(std::move(task)); }

  private:
    const std::thread::id uiThread_;
};

}  // namespace

std::unique_ptr<IWindowSystem> MakeGtkWindowSystem() {
    if (!gtk_init_check(nullptr, nullptr)) {
        return nullptr;
    }
    return std::make_unique<GtkWindowSystem>();
}

void PostToGtkThread(std::function<void()> task) {
    // The task is moved to the heap because it must outlive this call. Returning G_SOURCE_REMOVE
    // runs it once, and the destroy notify then deletes it.
    auto* pending = new std::function<void()>(std::move(task));
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return G_SOURCE_REMOVE;
        },
        pending, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace norvik
