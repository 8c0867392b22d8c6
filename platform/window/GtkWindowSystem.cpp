#include "platform/window/GtkWindowSystem.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "platform/TextCodec.h"
#include "platform/window/GtkLayeredWindow.h"
#include "platform/window/GtkWindowHost.h"

namespace norvik {
namespace {

// The folder chooser's size: room for the places, the folder list and the buttons, and still
// inside a 1280 × 800 screen with a panel.
constexpr int kChooserWidth = 760;
constexpr int kChooserHeight = 540;

// Shrinks width × height to nine tenths of the owner's monitor (the primary one without owner).
void FitChooserToScreen(GtkWindow* owner, int& width, int& height) {
    GdkDisplay* display = gdk_display_get_default();
    if (display == nullptr) {
        return;
    }
    GdkWindow* ownerWindow = owner != nullptr ? gtk_widget_get_window(GTK_WIDGET(owner)) : nullptr;
    GdkMonitor* monitor = ownerWindow != nullptr
                              ? gdk_display_get_monitor_at_window(display, ownerWindow)
                              : gdk_display_get_primary_monitor(display);
    if (monitor == nullptr) {
        return;
    }
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    width = std::min(width, area.width * 9 / 10);
    height = std::min(height, area.height * 9 / 10);
}

// Gives the mapped chooser its size and centres it over its owner (or the screen).
void PlaceChooser(GtkWidget* dialog, gpointer ownerWindow) {
    auto* owner = static_cast<GtkWindow*>(ownerWindow);
    int width = kChooserWidth;
    int height = kChooserHeight;
    FitChooserToScreen(owner, width, height);
    gtk_window_resize(GTK_WINDOW(dialog), width, height);
    int x = 0;
    int y = 0;
    if (owner != nullptr && gtk_widget_get_window(GTK_WIDGET(owner)) != nullptr) {
        int ownerWidth = 0;
        int ownerHeight = 0;
        gtk_window_get_position(owner, &x, &y);
        gtk_window_get_size(owner, &ownerWidth, &ownerHeight);
        x += (ownerWidth - width) / 2;
        y += (ownerHeight - height) / 2;
    } else {
        GdkRectangle area{0, 0, width, height};
        if (GdkMonitor* monitor = gdk_display_get_primary_monitor(gdk_display_get_default())) {
            gdk_monitor_get_workarea(monitor, &area);
        }
        x = area.x + (area.width - width) / 2;
        y = area.y + (area.height - height) / 2;
    }
    gtk_window_move(GTK_WINDOW(dialog), std::max(0, x), std::max(0, y));
}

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

    // A chooser dialog of our own rather than the native one: only a dialog can be given a size
    // that fits a small screen and be placed over its owner.
    bool ChooseFolder(const FolderChooserLooks& looks, const std::wstring& startFolder,
                      std::wstring& chosen) override {
        auto* host = dynamic_cast<GtkWindowHost*>(looks.owner);
        GtkWindow* owner = host != nullptr ? host->Window() : nullptr;
        GtkWidget* dialog = gtk_file_chooser_dialog_new(
            ToNarrow(looks.prompt).c_str(), owner, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER,
            ToNarrow(looks.cancelLabel).c_str(), GTK_RESPONSE_CANCEL,
            ToNarrow(looks.acceptLabel).c_str(), GTK_RESPONSE_ACCEPT, nullptr);
        gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
        gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
        gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
        gtk_window_set_position(GTK_WINDOW(dialog), owner != nullptr ? GTK_WIN_POS_CENTER_ON_PARENT
                                                                     : GTK_WIN_POS_CENTER);
        // The chooser sets its own remembered size as it maps; ours is given after that.
        g_signal_connect_after(dialog, "map", G_CALLBACK(PlaceChooser), owner);
        GtkFileChooser* files = GTK_FILE_CHOOSER(dialog);
        gtk_file_chooser_set_local_only(files, TRUE);
        gtk_file_chooser_set_create_folders(files, TRUE);
        gtk_file_chooser_set_filename(files, ToNarrow(startFolder).c_str());
        const bool picked = gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT;
        if (picked) {
            gchar* path = gtk_file_chooser_get_filename(files);
            chosen = path != nullptr ? ToWide(path) : std::wstring();
            g_free(path);
        }
        gtk_widget_destroy(dialog);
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
    // The skinned window, its placement and its shadow are X11 features: in a Wayland session
    // the window opens through XWayland, or not at all.
    gdk_set_allowed_backends("x11");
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
