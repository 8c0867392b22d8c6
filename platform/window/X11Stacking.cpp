/*
 * Reaches under GTK to the X11 windows of realized widgets to set class hints, find the window
 * that stands among the root's children, and restack one window directly below another. Each X
 * request runs inside a GDK error trap, so a window that has gone yields no X error.
 */
#include "platform/window/X11Stacking.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>

#include <string>

namespace norvik {
namespace {

// The X11 window of a realized widget on an X11 display; 0 otherwise.
Window XWindowOf(GtkWidget* widget) {
    GdkWindow* window = widget != nullptr ? gtk_widget_get_window(widget) : nullptr;
    if (window == nullptr || !GDK_IS_X11_WINDOW(window)) {
        return 0;
    }
    return GDK_WINDOW_XID(window);
}

Display* XDisplayOf(GtkWidget* widget) {
    return GDK_DISPLAY_XDISPLAY(gtk_widget_get_display(widget));
}

}  // namespace

void SetX11ClassName(GtkWidget* window, const char* className) {
    const Window xid = XWindowOf(window);
    if (xid == 0) {
        return;
    }
    // XClassHint takes non-const char pointers, so the name is copied into two writable strings
    // that outlive the XSetClassHint call.
    std::string name = className;
    std::string windowClass = className;
    XClassHint hint;
    hint.res_name = name.data();
    hint.res_class = windowClass.data();
    GdkDisplay* display = gtk_widget_get_display(window);
    gdk_x11_display_error_trap_push(display);
    XSetClassHint(XDisplayOf(window), xid, &hint);
    gdk_x11_display_error_trap_pop_ignored(display);
}

unsigned long X11StackingWindow(GtkWidget* window) {
    Window current = XWindowOf(window);
    if (current == 0) {
        return 0;
    }
    Display* xdisplay = XDisplayOf(window);
    GdkDisplay* display = gtk_widget_get_display(window);
    gdk_x11_display_error_trap_push(display);
    // Up through the window manager's frames until the parent is the root.
    for (int depth = 0; depth < 16; ++depth) {
        Window root = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        // A failed query, as for a window that has gone, makes the result 0; past 16 levels the
        // walk stops and returns the ancestor reached.
        if (XQueryTree(xdisplay, current, &root, &parent, &children, &count) == 0) {
            current = 0;
            break;
        }
        // Only the parent is needed; the child list is freed unread.
        if (children != nullptr) {
            XFree(children);
        }
        if (parent == 0 || parent == root) {
            break;
        }
        current = parent;
    }
    // Any X error raised during the walk makes the result 0, even when a window was reached.
    if (gdk_x11_display_error_trap_pop(display) != 0) {
        return 0;
    }
    return current;
}

bool X11StackJustBelow(GtkWidget* lower, unsigned long upper) {
    const Window xid = XWindowOf(lower);
    if (xid == 0 || upper == 0) {
        return false;
    }
    XWindowChanges changes{};
    changes.sibling = upper;
    changes.stack_mode = Below;
    GdkDisplay* display = gtk_widget_get_display(lower);
    gdk_x11_display_error_trap_push(display);
    XConfigureWindow(XDisplayOf(lower), xid, CWSibling | CWStackMode, &changes);
    // Sends the restack at once rather than at GTK's next flush of the display.
    XFlush(XDisplayOf(lower));
    return gdk_x11_display_error_trap_pop(display) == 0;
}

}  // namespace norvik
