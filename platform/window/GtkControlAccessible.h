#pragma once

#include <gtk/gtk.h>

#include <functional>

#include "platform/window/AccessibleItem.h"

namespace norvik {

// The ATK object of one control drawn into a window's picture: a child of the drawing area's
// own object with the item's role, name and states, its place on the screen (AtkComponent),
// its default action (AtkAction) and, for a progress bar, its value (AtkValue). GTK thread only.

// A new object for item under parent, placed in area; press runs when assistive technology
// presses it (only while the item is pressable and sensitive). The caller owns the reference.
AtkObject* NewControlAccessible(const AccessibleItem& item, AtkObject* parent, GtkWidget* area,
                                std::function<void()> press);
// Whether object can show item (a progress bar's object shows only progress bars, and the
// other way round).
bool ControlAccessibleFits(AtkObject* object, const AccessibleItem& item);
// Takes the item's new facts and tells assistive technology what changed: name (announced for
// a live label), value, states and place. The focus is ReportControlFocus's.
void UpdateControlAccessible(AtkObject* object, const AccessibleItem& item);
// The object's place among its parent's children.
void SetControlAccessibleIndex(AtkObject* object, int index);
// Makes the object the focused one, or no longer focused, and says so.
void ReportControlFocus(AtkObject* object, bool focused);
// The control is gone: the object turns defunct, forgets its area and presses nothing.
void RetireControlAccessible(AtkObject* object);

}  // namespace norvik
