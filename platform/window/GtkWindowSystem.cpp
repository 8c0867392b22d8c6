#include "platform/window/GtkWindowSystem.h"

#include <gtk/gtk.h>

#include <atomic>
#include <thread>

#include "platform/TextCodec.h"
#include "platform/window/GtkLayeredWindow.h"
#include "platform/window/GtkWindowHost.h"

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
        host.SetOwnerEnabled(false);
        while (!host.Ended()) {
            g_main_context_iteration(nullptr, TRUE);
        }
        host.SetOwnerEnabled(true);
        return host.Result();
    }

    bool IsUiThread() const override { return std::this_thread::get_id() == uiThread_; }

    void PostToUiThread(std::function<void()> task) override { PostToGtkThread(std::move(task)); }

    bool IsComposited() const override {
        GdkScreen* screen = gdk_screen_get_default();
        return screen != nullptr && gdk_screen_is_composited(screen);
    }

    std::unique_ptr<ILayeredWindow> CreateLayeredWindow(IWindowHost& owner,
                                                        const std::wstring& className) override {
        auto* host = dynamic_cast<GtkWindowHost*>(&owner);
        return GtkLayeredWindow::Create(host != nullptr ? host->Window() : nullptr,
                                        ToNarrow(className));
    }

    bool ChooseFolder(const std::wstring& prompt, const std::wstring& startFolder,
                      std::wstring& chosen) override {
        GtkFileChooserNative* chooser =
            gtk_file_chooser_native_new(ToNarrow(prompt).c_str(), nullptr,
                                        GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr, nullptr);
        GtkFileChooser* files = GTK_FILE_CHOOSER(chooser);
        gtk_file_chooser_set_local_only(files, TRUE);
        gtk_file_chooser_set_create_folders(files, TRUE);
        gtk_file_chooser_set_filename(files, ToNarrow(startFolder).c_str());
        const bool picked =
            gtk_native_dialog_run(GTK_NATIVE_DIALOG(chooser)) == GTK_RESPONSE_ACCEPT;
        if (picked) {
            gchar* path = gtk_file_chooser_get_filename(files);
            chosen = path != nullptr ? ToWide(path) : std::wstring();
            g_free(path);
        }
        g_object_unref(chooser);
        return picked && !chosen.empty();
    }

    void ShowMessageBox(IWindowHost* owner, const std::wstring& text,
                        const std::wstring& caption) override {
        auto* host = dynamic_cast<GtkWindowHost*>(owner);
        GtkWidget* box = gtk_message_dialog_new(
            host != nullptr ? host->Window() : nullptr,
            static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
            GTK_MESSAGE_OTHER, GTK_BUTTONS_OK, "%s", ToNarrow(text).c_str());
        gtk_window_set_title(GTK_WINDOW(box), ToNarrow(caption).c_str());
        gtk_dialog_run(GTK_DIALOG(box));
        gtk_widget_destroy(box);
    }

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

// GLib hands the task to the GTK thread under locks of its own; the atomic flag makes that
// hand-over one that thread checkers see as well.
void PostToGtkThread(std::function<void()> task) {
    struct PendingTask {
        std::function<void()> task;
        std::atomic<bool> posted{false};
    };
    auto* pending = new PendingTask{std::move(task)};
    pending->posted.store(true, std::memory_order_release);
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
            auto* posted = static_cast<PendingTask*>(data);
            if (posted->posted.load(std::memory_order_acquire)) {
                posted->task();
            }
            return G_SOURCE_REMOVE;
        },
        pending, [](gpointer data) { delete static_cast<PendingTask*>(data); });
}

}  // namespace norvik
