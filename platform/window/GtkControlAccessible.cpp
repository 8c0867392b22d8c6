/*
 * Gives each control drawn into a skinned window's picture its own ATK object. There is a GObject
 * type under AtkObject that implements AtkComponent and AtkAction, and a subtype of it that adds
 * AtkValue for progress bars. Every instance holds a heap ControlFacts, made in the instance init
 * and deleted at finalize, and all the callbacks read it. NewControlAccessible fills the facts and
 * weakly watches the drawing area, and UpdateControlAccessible swaps in new item facts and emits
 * only what changed. RetireControlAccessible marks the object defunct; from then on it reports no
 * extents, refuses presses and has no parent.
 */
#include "platform/window/GtkControlAccessible.h"

#include <string>
#include <utility>

#include "platform/TextCodec.h"

namespace norvik {
namespace {

// What the object knows of its control; owned by the object.
struct ControlFacts {
    // The latest facts handed in. The state set, extents, action and value callbacks all read them
    // from here.
    AccessibleItem item;
    // Set together with a weak reference in NewControlAccessible. FinalizeControl and
    // RetireControlAccessible drop that reference only while this is non-null, so it must be
    // nulled whenever the reference is gone.
    GtkWidget* area = nullptr;  // weak: cleared when the area goes
    // Run by DoAction. Cleared on retirement, so the object stops holding whatever the callback
    // captured.
    std::function<void()> press;
    // Returned as the index in the parent; it stays zero until SetControlAccessibleIndex sets it.
    int index = 0;
    // Kept here because the control is only part of a picture and has no widget to hold the focus.
    // Only ReportControlFocus changes it.
    bool focused = false;
    // Once true it stays true, and a second RetireControlAccessible returns early.
    bool retired = false;
};

// The AtkObject must come first so that GObject casts and FactsOf's reinterpret_cast line up with
// the instance.
struct NorvikControlAccessible {
    AtkObject parent;
    ControlFacts* facts;
};

// Adds nothing to AtkObjectClass, but the type macros need a class struct of this name.
struct NorvikControlAccessibleClass {
    AtkObjectClass parent_class;
};

// Adds no fields. Its type alone carries AtkValue, and IsProgressObject tells the two types apart
// by it.
struct NorvikProgressAccessible {
    NorvikControlAccessible parent;
};

struct NorvikProgressAccessibleClass {
    NorvikControlAccessibleClass parent_class;
};

// The type macros below name these interface initializers before they are defined.
void InitComponent(AtkComponentIface* component);
void InitAction(AtkActionIface* action);
void InitValue(AtkValueIface* value);

// Registers the base type with component and action, and the progress type beneath it with value.
// The macros also declare the *_init and *_class_init functions below and the parent_class
// pointers used when chaining up.
G_DEFINE_TYPE_WITH_CODE(NorvikControlAccessible, norvik_control_accessible, ATK_TYPE_OBJECT,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, InitComponent)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_ACTION, InitAction))

G_DEFINE_TYPE_WITH_CODE(NorvikProgressAccessible, norvik_progress_accessible,
                        norvik_control_accessible_get_type(),
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_VALUE, InitValue))

ControlFacts* FactsOf(gpointer object) {
    // The interface callbacks receive the instance itself, so this serves both types and every
    // interface. The pointer is not type-checked.
    return reinterpret_cast<NorvikControlAccessible*>(object)->facts;
}

// Label, and any value outside the listed cases, ends as ATK_ROLE_LABEL.
AtkRole AtkRoleOf(AccessibleRole role) {
    switch (role) {
        case AccessibleRole::PushButton:
            return ATK_ROLE_PUSH_BUTTON;
        case AccessibleRole::CheckBox:
            return ATK_ROLE_CHECK_BOX;
        case AccessibleRole::Link:
            return ATK_ROLE_LINK;
        case AccessibleRole::ProgressBar:
            return ATK_ROLE_PROGRESS_BAR;
        case AccessibleRole::Label:
            break;
    }
    return ATK_ROLE_LABEL;
}

// Weak-reference callback, run when the drawing area is finalized. From then on the state set
// reports DEFUNCT and GetExtents reports -1.
void DetachArea(gpointer object, GObject*) {
    FactsOf(object)->area = nullptr;
}

// Runs for instances of both types, so a live object never has null facts.
void norvik_control_accessible_init(NorvikControlAccessible* self) {
    self->facts = new ControlFacts;
}

// The weak reference is dropped first, so the area's later finalize cannot call DetachArea on
// freed facts.
void FinalizeControl(GObject* object) {
    ControlFacts* facts = FactsOf(object);
    if (facts->area != nullptr) {
        g_object_weak_unref(G_OBJECT(facts->area), DetachArea, object);
    }
    delete facts;
    G_OBJECT_CLASS(norvik_control_accessible_parent_class)->finalize(object);
}

// Adds to the parent class's set. A retired object, or one whose area is gone, gets DEFUNCT and
// none of the other states. Example: a sensitive, focusable, checked check box in a mapped area
// gets VISIBLE, SHOWING, ENABLED, SENSITIVE, FOCUSABLE, CHECKABLE and CHECKED.
AtkStateSet* RefStateSet(AtkObject* object) {
    AtkStateSet* states =
        ATK_OBJECT_CLASS(norvik_control_accessible_parent_class)->ref_state_set(object);
    const ControlFacts* facts = FactsOf(object);
    if (facts->retired || facts->area == nullptr) {
        atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
        return states;
    }
    // VISIBLE is always added; SHOWING only while the area is mapped.
    atk_state_set_add_state(states, ATK_STATE_VISIBLE);
    if (gtk_widget_get_mapped(facts->area)) {
        atk_state_set_add_state(states, ATK_STATE_SHOWING);
    }
    if (facts->item.sensitive) {
        atk_state_set_add_state(states, ATK_STATE_ENABLED);
        atk_state_set_add_state(states, ATK_STATE_SENSITIVE);
    }
    if (facts->item.focusable) {
        atk_state_set_add_state(states, ATK_STATE_FOCUSABLE);
    }
    if (facts->focused) {
        atk_state_set_add_state(states, ATK_STATE_FOCUSED);
    }
    // Only check boxes are CHECKABLE, and checked is ignored for every other role.
    if (facts->item.role == AccessibleRole::CheckBox) {
        atk_state_set_add_state(states, ATK_STATE_CHECKABLE);
        if (facts->item.checked) {
            atk_state_set_add_state(states, ATK_STATE_CHECKED);
        }
    }
    return states;
}

gint IndexInParent(AtkObject* object) {
    return FactsOf(object)->index;
}

// Name, role and parent stay in AtkObject's own storage through its setters; only finalize and
// these two virtuals are replaced.
void norvik_control_accessible_class_init(NorvikControlAccessibleClass* type) {
    G_OBJECT_CLASS(type)->finalize = FinalizeControl;
    AtkObjectClass* object = ATK_OBJECT_CLASS(type);
    object->ref_state_set = RefStateSet;
    object->get_index_in_parent = IndexInParent;
}

// The control's rectangle in the coordinates asked for: the screen's, the top-level window's,
// or the drawing area's (its parent).
void GetExtents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height,
                AtkCoordType coordinates) {
    // All four outputs start at -1, which is what a retired object, a lost area or an unrealized
    // area (no GdkWindow) returns.
    const ControlFacts* facts = FactsOf(component);
    *x = *y = *width = *height = -1;
    GdkWindow* window = facts->area != nullptr ? gtk_widget_get_window(facts->area) : nullptr;
    if (facts->retired || window == nullptr) {
        return;
    }
    int originX = 0;
    int originY = 0;
    // Example: area window at screen (300,200), top-level at (290,170), rect left 10 and top 20.
    // That gives (310,220) for screen, (20,50) for window and (10,20) for parent.
    if (coordinates != ATK_XY_PARENT) {
        gdk_window_get_origin(window, &originX, &originY);
    }
    if (coordinates == ATK_XY_WINDOW) {
        GdkWindow* top = gtk_widget_get_window(gtk_widget_get_toplevel(facts->area));
        int topX = 0;
        int topY = 0;
        // Without a top-level window, topX and topY stay 0 and window coordinates equal screen
        // coordinates.
        if (top != nullptr) {
            gdk_window_get_origin(top, &topX, &topY);
        }
        originX -= topX;
        originY -= topY;
    }
    const PixelRect& rect = facts->item.rect;
    *x = originX + rect.left;
    *y = originY + rect.top;
    *width = rect.Width();
    *height = rect.Height();
}

void InitComponent(AtkComponentIface* component) {
    component->get_extents = GetExtents;
}

// An empty std::function counts as having no press.
bool CanPress(const ControlFacts* facts) {
    return !facts->retired && facts->item.pressable && facts->item.sensitive && facts->press;
}

// The count depends on pressable alone, so an insensitive pressable control still lists "click"
// even though DoAction refuses it.
gint ActionCount(AtkAction* action) {
    return FactsOf(action)->item.pressable ? 1 : 0;
}

// Index 0 is the only action, and it runs only when CanPress holds.
gboolean DoAction(AtkAction* action, gint index) {
    ControlFacts* facts = FactsOf(action);
    if (index != 0 || !CanPress(facts)) {
        return FALSE;
    }
    facts->press();
    return TRUE;
}

// Returns a string literal, which the caller must not free.
const gchar* ActionName(AtkAction* action, gint index) {
    return index == 0 && FactsOf(action)->item.pressable ? "click" : nullptr;
}

void InitAction(AtkActionIface* action) {
    action->get_n_actions = ActionCount;
    action->do_action = DoAction;
    action->get_name = ActionName;
}

// Needs no setup of its own: GObject runs the base init first, and that creates the facts.
void norvik_progress_accessible_init(NorvikProgressAccessible*) {}

void norvik_progress_accessible_class_init(NorvikProgressAccessibleClass*) {}

// ATK's callers hand in a value either empty or already made for a double (the object's
// "accessible-value" property).
void SetDouble(GValue* value, double number) {
    if (!G_VALUE_HOLDS_DOUBLE(value)) {
        *value = G_VALUE_INIT;
        g_value_init(value, G_TYPE_DOUBLE);
    }
    g_value_set_double(value, number);
}

// The range is fixed at 0 to 100, matching the percent text below.
void CurrentValue(AtkValue* value, GValue* out) {
    SetDouble(out, FactsOf(value)->item.value);
}

void MinimumValue(AtkValue*, GValue* out) {
    SetDouble(out, 0);
}

void MaximumValue(AtkValue*, GValue* out) {
    SetDouble(out, 100);
}

// The text is a new string the caller frees. For 42 it is "42%", since %% prints a single percent
// sign.
void ValueAndText(AtkValue* value, gdouble* number, gchar** text) {
    const int percent = FactsOf(value)->item.value;
    *number = percent;
    if (text != nullptr) {
        *text = g_strdup_printf("%d%%", percent);
    }
}

AtkRange* ValueRange(AtkValue*) {
    // A new range on each call; the caller owns it.
    return atk_range_new(0, 100, nullptr);
}

void InitValue(AtkValueIface* value) {
    value->get_current_value = CurrentValue;
    value->get_minimum_value = MinimumValue;
    value->get_maximum_value = MaximumValue;
    value->get_value_and_text = ValueAndText;
    value->get_range = ValueRange;
}

bool IsProgressObject(AtkObject* object) {
    return G_TYPE_CHECK_INSTANCE_TYPE(object, norvik_progress_accessible_get_type());
}

// Emits only on a real change, so repeated updates with equal flags stay silent.
void NotifyState(AtkObject* object, AtkStateType state, bool was, bool is) {
    if (was != is) {
        atk_object_notify_state_change(object, state, is);
    }
}

}  // namespace

AtkObject* NewControlAccessible(const AccessibleItem& item, AtkObject* parent, GtkWidget* area,
                                std::function<void()> press) {
    // The role fixes the type here and it can never change. ControlAccessibleFits tells callers
    // when an item needs a new object.
    const GType type = item.role == AccessibleRole::ProgressBar
                           ? norvik_progress_accessible_get_type()
                           : norvik_control_accessible_get_type();
    // g_object_new hands back the only reference, which passes to the caller.
    auto* object = static_cast<AtkObject*>(g_object_new(type, nullptr));
    ControlFacts* facts = FactsOf(object);
    facts->item = item;
    facts->area = area;
    facts->press = std::move(press);
    // Paired with the unref in FinalizeControl or RetireControlAccessible, whichever comes first.
    g_object_weak_ref(G_OBJECT(area), DetachArea, object);
    atk_object_set_role(object, AtkRoleOf(item.role));
    // ATK takes a char string, so the wide name goes through ToNarrow.
    atk_object_set_name(object, ToNarrow(item.name).c_str());
    atk_object_set_parent(object, parent);
    return object;
}

// True when both the object and the item are progress bars, or neither is. A label item fits a
// plain object; a progress item does not.
bool ControlAccessibleFits(AtkObject* object, const AccessibleItem& item) {
    return IsProgressObject(object) == (item.role == AccessibleRole::ProgressBar);
}

void UpdateControlAccessible(AtkObject* object, const AccessibleItem& item) {
    ControlFacts* facts = FactsOf(object);
    // A copy, because facts->item is overwritten on the next line and the comparisons below need
    // the old facts.
    const AccessibleItem old = facts->item;
    facts->item = item;
    if (old.role != item.role) {
        atk_object_set_role(object, AtkRoleOf(item.role));
    }
    if (old.name != item.name) {
        const std::string name = ToNarrow(item.name);
        atk_object_set_name(object, name.c_str());
        // A label that tells news (the countdown) is read out, though it never has the focus.
        if (item.live && item.role == AccessibleRole::Label &&
            g_signal_lookup("announcement", ATK_TYPE_OBJECT) != 0) {
            g_signal_emit_by_name(object, "announcement", name.c_str());
        }
    }
    // Only progress objects carry AtkValue, so only they notify the value property.
    if (old.value != item.value && IsProgressObject(object)) {
        g_object_notify(G_OBJECT(object), "accessible-value");
    }
    // ENABLED and SENSITIVE both follow sensitive, so they change together. FOCUSED is left to
    // ReportControlFocus, and VISIBLE and SHOWING are not notified here.
    NotifyState(object, ATK_STATE_ENABLED, old.sensitive, item.sensitive);
    NotifyState(object, ATK_STATE_SENSITIVE, old.sensitive, item.sensitive);
    NotifyState(object, ATK_STATE_CHECKED, old.checked, item.checked);
    NotifyState(object, ATK_STATE_FOCUSABLE, old.focusable, item.focusable);
    const PixelRect& was = old.rect;
    const PixelRect& is = item.rect;
    // A move of any edge emits bounds-changed with the new rectangle in drawing-area coordinates.
    if (was.left != is.left || was.top != is.top || was.right != is.right ||
        was.bottom != is.bottom) {
        AtkRectangle bounds{is.left, is.top, is.Width(), is.Height()};
        g_signal_emit_by_name(object, "bounds-changed", &bounds);
    }
}

void SetControlAccessibleIndex(AtkObject* object, int index) {
    FactsOf(object)->index = index;
}

// The early return keeps a repeated report from emitting focus events again.
void ReportControlFocus(AtkObject* object, bool focused) {
    ControlFacts* facts = FactsOf(object);
    if (facts->focused == focused) {
        return;
    }
    facts->focused = focused;
    atk_object_notify_state_change(object, ATK_STATE_FOCUSED, focused);
    if (focused) {
        // Also makes GTK report this object whenever the drawing area gets the focus back.
        G_GNUC_BEGIN_IGNORE_DEPRECATIONS
        atk_focus_tracker_notify(object);
        G_GNUC_END_IGNORE_DEPRECATIONS
    }
}

// Idempotent. The object stays alive for whoever holds references, but presses nothing and reports
// no place.
void RetireControlAccessible(AtkObject* object) {
    ControlFacts* facts = FactsOf(object);
    if (facts->retired) {
        return;
    }
    facts->retired = true;
    facts->press = nullptr;
    if (facts->area != nullptr) {
        // Unreffed before area is nulled, so FinalizeControl does not unref a second time.
        g_object_weak_unref(G_OBJECT(facts->area), DetachArea, object);
        facts->area = nullptr;
    }
    atk_object_notify_state_change(object, ATK_STATE_DEFUNCT, TRUE);
    atk_object_set_parent(object, nullptr);
}

}  // namespace norvik
