#pragma once

#include <gtk/gtk.h>

#include <memory>
#include <vector>

#include "platform/window/AccessibleItem.h"
#include "platform/window/WindowHost.h"

namespace norvik {

// The ATK objects of the controls drawn into one window's picture, the drawing area's
// children, kept in step with the lists the window's dialog gives: objects come and go with
// their controls, every change is told to assistive technology, the focused control is reported
// while the area has the keyboard, and a press reaches the window's events as a command on the
// next idle (never inside the screen reader's call). GTK thread only.
class GtkAccessibleControls {
  public:
    // The children of area's ATK object, none yet; presses go to events.
    GtkAccessibleControls(GtkWidget* area, IWindowHostEvents& events);
    // The objects turn defunct; a press still queued reaches nobody.
    ~GtkAccessibleControls();
    GtkAccessibleControls(const GtkAccessibleControls&) = delete;
    GtkAccessibleControls& operator=(const GtkAccessibleControls&) = delete;

    // Takes the window's new list, in reading order.
    void Apply(const std::vector<AccessibleItem>& items);

  private:
    struct Child {
        AccessibleItem item;
        AtkObject* object;  // one reference held
    };

    static gboolean OnAreaFocus(GtkWidget* area, GdkEventFocus* event, gpointer self);
    void RemoveGone(AtkObject* parent, const std::vector<AccessibleItem>& items);
    AtkObject* MakeObject(const AccessibleItem& item, AtkObject* parent);
    // Reports as focused the item marked so, while the area has the keyboard.
    void ReportFocus();

    GtkWidget* area_;
    std::shared_ptr<IWindowHostEvents*> pressTarget_;
    std::vector<Child> children_;
    AtkObject* focused_ = nullptr;
};

}  // namespace norvik
