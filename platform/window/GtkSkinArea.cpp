/*
 * Defines a GtkDrawingArea subtype whose ATK object reports children that a window supplies
 * through two callbacks, so assistive technology can walk the controls drawn into the picture. The
 * area owns a heap SkinAreaChildren, which SetSkinAreaChildren replaces and finalize deletes. The
 * accessible type is set on the widget class and reads those callbacks through its widget on every
 * count and child query.
 */
#include "platform/window/GtkSkinArea.h"

#include <gtk/gtk-a11y.h>

#include <utility>

namespace norvik {
namespace {

struct NorvikSkinArea {
    GtkDrawingArea parent;
    SkinAreaChildren* children;
};

struct NorvikSkinAreaClass {
    GtkDrawingAreaClass parent_class;
};

struct NorvikSkinAreaAccessible {
    GtkWidgetAccessible parent;
};

struct NorvikSkinAreaAccessibleClass {
    GtkWidgetAccessibleClass parent_class;
};

G_DEFINE_TYPE(NorvikSkinArea, norvik_skin_area, GTK_TYPE_DRAWING_AREA)
G_DEFINE_TYPE(NorvikSkinAreaAccessible, norvik_skin_area_accessible, GTK_TYPE_WIDGET_ACCESSIBLE)

const SkinAreaChildren* ChildrenOf(AtkObject* accessible) {
    // The accessible can outlive its widget; it then lists nothing.
    GtkWidget* area = gtk_accessible_get_widget(GTK_ACCESSIBLE(accessible));
    if (area == nullptr) {
        return nullptr;
    }
    // The widget class installs this accessible type, so the widget behind it is a NorvikSkinArea.
    const SkinAreaChildren* children = reinterpret_cast<NorvikSkinArea*>(area)->children;
    // A missing struct or an empty function lists no children.
    return children != nullptr && children->count && children->child ? children : nullptr;
}

gint CountChildren(AtkObject* accessible) {
    const SkinAreaChildren* children = ChildrenOf(accessible);
    return children != nullptr ? children->count() : 0;
}

// An index outside the count gives null. The callback's child is not referenced, so a reference is
// added here for the caller.
AtkObject* RefChild(AtkObject* accessible, gint index) {
    const SkinAreaChildren* children = ChildrenOf(accessible);
    if (children == nullptr || index < 0 || index >= children->count()) {
        return nullptr;
    }
    AtkObject* child = children->child(index);
    return child != nullptr ? ATK_OBJECT(g_object_ref(child)) : nullptr;
}

void norvik_skin_area_accessible_init(NorvikSkinAreaAccessible*) {}

void norvik_skin_area_accessible_class_init(NorvikSkinAreaAccessibleClass* type) {
    AtkObjectClass* object = ATK_OBJECT_CLASS(type);
    object->get_n_children = CountChildren;
    object->ref_child = RefChild;
}

void norvik_skin_area_init(NorvikSkinArea* self) {
    self->children = nullptr;
}

void FinalizeArea(GObject* object) {
    delete reinterpret_cast<NorvikSkinArea*>(object)->children;
    G_OBJECT_CLASS(norvik_skin_area_parent_class)->finalize(object);
}

void norvik_skin_area_class_init(NorvikSkinAreaClass* type) {
    G_OBJECT_CLASS(type)->finalize = FinalizeArea;
    GtkWidgetClass* widget = GTK_WIDGET_CLASS(type);
    // Set on the class, so the accessible of every instance has this type.
    gtk_widget_class_set_accessible_type(widget, norvik_skin_area_accessible_get_type());
    gtk_widget_class_set_accessible_role(widget, ATK_ROLE_DRAWING_AREA);
}

}  // namespace

GtkWidget* NewSkinArea() {
    GtkWidget* area = GTK_WIDGET(g_object_new(norvik_skin_area_get_type(), nullptr));
    // Focusable, so the area can hold the keyboard focus on behalf of the drawn controls.
    gtk_widget_set_can_focus(area, TRUE);
    return area;
}

void SetSkinAreaChildren(GtkWidget* area, SkinAreaChildren children) {
    auto* self = reinterpret_cast<NorvikSkinArea*>(area);
    // The old callbacks are deleted before they are replaced; deleting null does nothing.
    delete self->children;
    self->children = new SkinAreaChildren(std::move(children));
}

}  // namespace norvik
