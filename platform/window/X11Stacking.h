#pragma once

#include <gtk/gtk.h>

namespace norvik {

// Gives the realized window's X11 window the class hint name.class = className; nothing on
// another display system.
void SetX11ClassName(GtkWidget* window, const char* className);

// The X11 window that stands for the realized toplevel among the root's children: the window
// manager's frame around it, or the window itself when nothing frames it. 0 when there is none
// (another display system, or the window is gone).
unsigned long X11StackingWindow(GtkWidget* window);

// Restacks the override-redirect window lower directly below the stacking window upper (see
// X11StackingWindow); false when either is missing. Errors of a window that just went are
// ignored.
bool X11StackJustBelow(GtkWidget* lower, unsigned long upper);

}  // namespace norvik
