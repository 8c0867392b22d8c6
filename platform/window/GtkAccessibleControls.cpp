/*
 * Keeps a drawing area's ATK children in step with the window's list of drawn controls. Apply
 * first removes the objects whose key is gone or whose kind no longer fits, then keeps or makes
 * one object per item in list order, renumbers them, announces the additions and reports focus
 * again. The skin area reads its children through two callbacks over children_. Presses go through
 * a shared pointer to the events, which the destructor nulls, so a press still queued reaches
 * nobody.
 */
#include "platform/window/GtkAccessibleControls.h"

#include <algorithm>

#include "platform/window/GtkControlAccessible.h"
#include "platform/window/GtkSkinArea.h"
#include "platform/window/GtkWindowSystem.h"

namespace norvik {

GtkAccessibleControls::GtkAccessibleControls(GtkWidget* area, IWindowHostEvents& events)
    : area_(area), pressTarget_(std::make_shared<IWindowHostEvents*>(&events)) {
    // These lambdas capture this; the destructor replaces them before children_ is torn down.
    SetSkinAreaChildren(area_, {[this] { return static_cast<int>(children_.size()); },
                                [this](int index) { return children_[index].object; }});
    // Both focus events share one handler, since ReportFocus reads the area's focus as it now is.
    g_signal_connect(area_, "focus-in-event", G_CALLBACK(OnAreaFocus), this);
    g_signal_connect(area_, "focus-out-event", G_CALLBACK(OnAreaFocus), this);
}

GtkAccessibleControls::~GtkAccessibleControls() {
    *pressTarget_ = nullptr;
    // Disconnects the focus handlers, whose data is this.
    g_signal_handlers_disconnect_by_data(area_, this);
    SetSkinAreaChildren(area_, {});
    for (const Child& child : children_) {
        RetireControlAccessible(child.object);
        g_object_unref(child.object);
    }
}

void GtkAccessibleControls::Apply(const std::vector<AccessibleItem>& items) {
    AtkObject* parent = gtk_widget_get_accessible(area_);
    // Removal runs first, so each removed index is told against the old order, before any object
    // is added.
    RemoveGone(parent, items);
    std::vector<Child> next;
    std::vector<std::size_t> added;
    for (const AccessibleItem& item : items) {
        // Matched by key; RemoveGone has already dropped any object whose kind changed, so a match
        // here fits the item.
        auto kept = std::find_if(children_.begin(), children_.end(), [&item](const Child& child) {
            return child.item.key == item.key;
        });
        if (kept != children_.end()) {
            UpdateControlAccessible(kept->object, item);
            next.push_back({item, kept->object});
        } else {
            // The object's index in next, which becomes its index in children_.
            added.push_back(next.size());
            next.push_back({item, MakeObject(item, parent)});
        }
    }
    children_ = std::move(next);
    // Every object is told its position, since removals and insertions may have shifted it.
    for (std::size_t index = 0; index < children_.size(); ++index) {
        SetControlAccessibleIndex(children_[index].object, static_cast<int>(index));
    }
    // Additions are announced after renumbering, so each announced index matches children_.
    for (std::size_t index : added) {
        g_signal_emit_by_name(parent, "children-changed::add", static_cast<guint>(index),
                              children_[index].object);
    }
    // Checked last, since the focused item may be new or gone.
    ReportFocus();
}

// Removes, from the end so that every index told is still right, the objects whose control is
// gone or changed its kind.
void GtkAccessibleControls::RemoveGone(AtkObject* parent,
                                       const std::vector<AccessibleItem>& items) {
    // index-- > 0 walks from size-1 down to 0 without wrapping the unsigned index; erasing from
    // the end leaves the lower indices as they were.
    for (std::size_t index = children_.size(); index-- > 0;) {
        // A copy, because the erase below invalidates references into children_.
        const Child child = children_[index];
        const bool stays =
            std::any_of(items.begin(), items.end(), [&child](const AccessibleItem& item) {
                return item.key == child.item.key && ControlAccessibleFits(child.object, item);
            });
        if (stays) {
            continue;
        }
        // Forgetting it here keeps ReportFocus from reporting a focus loss on a retired object.
        if (child.object == focused_) {
            focused_ = nullptr;
        }
        children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(index));
        g_signal_emit_by_name(parent, "children-changed::remove", static_cast<guint>(index),
                              child.object);
        RetireControlAccessible(child.object);
        g_object_unref(child.object);
    }
}

AtkObject* GtkAccessibleControls::MakeObject(const AccessibleItem& item, AtkObject* parent) {
    const int key = item.key;
    // Captures the shared pointer, not this, so the callback stays valid after this object is
    // destroyed; the null check drops a late press.
    auto press = [target = pressTarget_, key] {
        PostToGtkThread([target, key] {
            if (*target != nullptr) {
                (*target)->OnCommand(key);
            }
        });
    };
    return NewControlAccessible(item, parent, area_, press);
}

void GtkAccessibleControls::ReportFocus() {
    AtkObject* wanted = nullptr;
    if (gtk_widget_has_focus(area_)) {
        // When several items are marked focused, the last one wins.
        for (const Child& child : children_) {
            if (child.item.focused) {
                wanted = child.object;
            }
        }
    }
    // No report when the focus has not moved, so a repeated Apply stays quiet.
    if (wanted == focused_) {
        return;
    }
    if (focused_ != nullptr) {
        ReportControlFocus(focused_, false);
    }
    focused_ = wanted;
    if (focused_ != nullptr) {
        ReportControlFocus(focused_, true);
    }
}

// GTK marks the area's focus before it sends the event, so the report reads it as it now is.
gboolean GtkAccessibleControls::OnAreaFocus(GtkWidget*, GdkEventFocus*, gpointer self) {
    static_cast<GtkAccessibleControls*>(self)->ReportFocus();
    // FALSE lets GTK's own focus handling run as well.
    return FALSE;
}

}  // namespace norvik
