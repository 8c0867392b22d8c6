/*
 * Wraps GTK widgets as a window's child controls: a styled one-line entry, a column table and a
 * headerless one-column list, a push button and a labelled frame. The table and the list sit
 * inside a scrolled window. Each class passes its outermost widget to GtkChild and keeps the inner
 * widget or list store it fills. Text goes in through ToNarrow and comes back through ToWide, as
 * UTF-8. Each list store's reference is handed to its tree view, so the store lives as long as the
 * view uses it.
 */
#include "platform/window/GtkChildControls.h"

#include <pango/pango.h>

#include <algorithm>
#include <memory>

#include "platform/TextCodec.h"
#include "platform/window/CairoHandles.h"

namespace norvik {
namespace {

// The entry's frame and padding as thin as the skin's box leaves room for: its text starts 4
// pixels in from the left edge and 1 down from the top.
std::string EntryStyle(const TextFont* font) {
    // A min-height of 0 lets the entry be as short as its text.
    std::string style = "entry { min-height: 0; padding: 0 4px; border-radius: 0;";
    if (font != nullptr) {
        const char* family = pango_font_description_get_family(font->Description());
        // The family falls back to Sans when the description names none; for example, Liberation
        // Sans at 16 pixels gives font-family: "Liberation Sans"; font-size: 16px;.
        style += " font-family: \"" + std::string(family != nullptr ? family : "Sans") +
                 "\"; font-size: " + std::to_string(font->PixelSize()) + "px;";
    }
    return style + " }";
}

void ApplyStyle(GtkWidget* widget, const std::string& style) {
    GObjectPtr<GtkCssProvider> provider(gtk_css_provider_new());
    // The result and any parse error are ignored.
    gtk_css_provider_load_from_data(provider.get(), style.c_str(), -1, nullptr);
    // Application priority puts these rules above the theme's.
    gtk_style_context_add_provider(gtk_widget_get_style_context(widget),
                                   GTK_STYLE_PROVIDER(provider.get()),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
}

GtkWidget* ScrolledAround(GtkWidget* inside) {
    GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled), GTK_SHADOW_IN);
    gtk_container_add(GTK_CONTAINER(scrolled), inside);
    // Only the inner widget is shown here; the scrolled window itself is not.
    gtk_widget_show(inside);
    return scrolled;
}

GtkWidget* NewEntry(const TextFont* font) {
    GtkWidget* entry = gtk_entry_new();
    ApplyStyle(entry, EntryStyle(font));
    return entry;
}

}  // namespace

GtkTextEntry::GtkTextEntry(const TextFont* font) : GtkChild(NewEntry(font)) {}

void GtkTextEntry::SetText(const std::wstring& text) {
    gtk_entry_set_text(GTK_ENTRY(Widget()), ToNarrow(text).c_str());
}

std::wstring GtkTextEntry::GetText() const {
    return ToWide(gtk_entry_get_text(GTK_ENTRY(Widget())));
}

GtkTableView::GtkTableView() : GtkTableView(gtk_tree_view_new()) {}

// The scrolled window goes to GtkChild, while tree_ keeps the inner tree view for the column and
// model calls.
GtkTableView::GtkTableView(GtkWidget* tree) : GtkChild(ScrolledAround(tree)), tree_(tree) {}

void GtkTableView::SetColumns(const std::vector<TableColumn>& columns) {
    GtkTreeView* tree = GTK_TREE_VIEW(tree_);
    // Column 0 is removed until none is left, since each removal shifts the rest down.
    while (GtkTreeViewColumn* column = gtk_tree_view_get_column(tree, 0)) {
        gtk_tree_view_remove_column(tree, column);
    }
    columnCount_ = static_cast<int>(columns.size());
    std::vector<GType> types(columns.size(), G_TYPE_STRING);
    // A new store replaces the old one, so the earlier rows go with the columns.
    rows_ = gtk_list_store_newv(columnCount_, types.data());
    gtk_tree_view_set_model(tree, GTK_TREE_MODEL(rows_));
    // The view now holds the store's reference; rows_ stays a borrowed pointer while the view
    // keeps this model.
    g_object_unref(rows_);
    for (int index = 0; index < columnCount_; ++index) {
        const TableColumn& column = columns[static_cast<std::size_t>(index)];
        // Each column's text renderer reads the model column of the same index.
        GtkTreeViewColumn* view = gtk_tree_view_column_new_with_attributes(
            ToNarrow(column.title).c_str(), gtk_cell_renderer_text_new(), "text", index, nullptr);
        // Fixed sizing applies the given pixel width, and the user can still drag it.
        gtk_tree_view_column_set_sizing(view, GTK_TREE_VIEW_COLUMN_FIXED);
        gtk_tree_view_column_set_fixed_width(view, column.width);
        gtk_tree_view_column_set_resizable(view, TRUE);
        gtk_tree_view_append_column(tree, view);
    }
}

void GtkTableView::DeleteAllRows() {
    // Before any SetColumns there is no store and nothing to clear.
    if (rows_ != nullptr) {
        gtk_list_store_clear(rows_);
    }
}

void GtkTableView::AppendRow(const std::vector<std::wstring>& cells) {
    // Without a store there is nowhere to put the row, so it is dropped.
    if (rows_ == nullptr) {
        return;
    }
    GtkTreeIter row;
    gtk_list_store_append(rows_, &row);
    // Example: with 3 columns, 5 cells set columns 0 to 2, and 2 cells leave column 2 empty.
    const int count = std::min(columnCount_, static_cast<int>(cells.size()));
    for (int index = 0; index < count; ++index) {
        gtk_list_store_set(rows_, &row, index,
                           ToNarrow(cells[static_cast<std::size_t>(index)]).c_str(), -1);
    }
}

GtkLineList::GtkLineList() : GtkLineList(gtk_tree_view_new()) {}

GtkLineList::GtkLineList(GtkWidget* tree)
    : GtkChild(ScrolledAround(tree)), lines_(gtk_list_store_new(1, G_TYPE_STRING)) {
    gtk_tree_view_set_model(GTK_TREE_VIEW(tree), GTK_TREE_MODEL(lines_));
    // As in the table, the view takes over the store's only reference.
    g_object_unref(lines_);
    // Headers hidden and the one column untitled, so only the lines show.
    gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(tree), FALSE);
    gtk_tree_view_append_column(GTK_TREE_VIEW(tree),
                                gtk_tree_view_column_new_with_attributes(
                                    "", gtk_cell_renderer_text_new(), "text", 0, nullptr));
}

void GtkLineList::AppendLine(const std::wstring& line) {
    GtkTreeIter row;
    gtk_list_store_append(lines_, &row);
    gtk_list_store_set(lines_, &row, 0, ToNarrow(line).c_str(), -1);
}

GtkPushButton::GtkPushButton(int id, const std::wstring& text, IWindowHostEvents& events)
    : GtkChild(gtk_button_new_with_label(ToNarrow(text).c_str())), id_(id), events_(events) {
    // The handler gets this as its data and reports the id given here.
    g_signal_connect(Widget(), "clicked", G_CALLBACK(OnClicked), this);
}

void GtkPushButton::OnClicked(GtkButton*, gpointer self) {
    auto* button = static_cast<GtkPushButton*>(self);
    // Reported at once, inside the click signal, unlike an accessible press, which waits for the
    // idle queue.
    button->events_.OnCommand(button->id_);
}

GtkGroupBox::GtkGroupBox(const std::wstring& text)
    : GtkChild(gtk_frame_new(ToNarrow(text).c_str())) {}

}  // namespace norvik
