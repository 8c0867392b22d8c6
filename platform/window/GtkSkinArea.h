#pragma once

#include <gtk/gtk.h>

#include <functional>

namespace norvik {

// The drawing area that shows a skinned window's picture. Its ATK object lists, as its
// children, the objects of the controls drawn into the picture, which the window hands it.
// GTK thread only.

// What the area's ATK object lists: how many children, and child i (not referenced).
struct SkinAreaChildren {
    std::function<int()> count;
    std::function<AtkObject*(int index)> child;
};

// A new drawing area that can take the keyboard focus, listing no children yet.
GtkWidget* NewSkinArea();
// Lets the area's ATK object list these children; empty functions list none.
void SetSkinAreaChildren(GtkWidget* area, SkinAreaChildren children);

}  // namespace norvik
