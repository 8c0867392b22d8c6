#pragma once

#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "platform/window/ChildControls.h"
#include "platform/window/TextFont.h"
#include "platform/window/WindowHost.h"

namespace norvik {

// The child controls of GTK windows: each wraps a widget that its window owns and destroys.

// Visibility and sensitivity of the wrapped widget.
template <typename Interface>
class GtkChild : public Interface {
  public:
    explicit GtkChild(GtkWidget* widget) : widget_(widget) {}

    void SetVisible(bool visible) override { gtk_widget_set_visible(widget_, visible); }
    bool IsVisible() const override { return gtk_widget_get_visible(widget_); }
    void SetEnabled(bool enabled) override { gtk_widget_set_sensitive(widget_, enabled); }
    bool IsEnabled() const override { return gtk_widget_get_sensitive(widget_); }
    GtkWidget* Widget() const { return widget_; }

  private:
    GtkWidget* widget_;
};

// A GtkEntry in the font given, with a slim frame so it fits the skin's box.
class GtkTextEntry final : public GtkChild<ITextEntry> {
  public:
    explicit GtkTextEntry(const TextFont* font);

    void SetText(const std::wstring& text) override;
    std::wstring GetText() const override;
};

// A GtkTreeView of text columns in a scrolled window.
class GtkTableView final : public GtkChild<ITableView> {
  public:
    GtkTableView();

    void SetColumns(const std::vector<TableColumn>& columns) override;
    void DeleteAllRows() override;
    void AppendRow(const std::vector<std::wstring>& cells) override;

  private:
    explicit GtkTableView(GtkWidget* tree);

    GtkWidget* tree_;
    GtkListStore* rows_ = nullptr;  // owned by the tree view
    int columnCount_ = 0;
};

// A one-column GtkTreeView without a header, in a scrolled window.
class GtkLineList final : public GtkChild<ILineList> {
  public:
    GtkLineList();

    void AppendLine(const std::wstring& line) override;

  private:
    explicit GtkLineList(GtkWidget* tree);

    GtkListStore* lines_;  // owned by the tree view
};

// A GtkButton that reports its clicks as a command of its window.
class GtkPushButton final : public GtkChild<IChildControl> {
  public:
    GtkPushButton(int id, const std::wstring& text, IWindowHostEvents& events);

  private:
    static void OnClicked(GtkButton* button, gpointer self);

    int id_;
    IWindowHostEvents& events_;
};

// A GtkFrame with a caption.
class GtkGroupBox final : public GtkChild<IChildControl> {
  public:
    explicit GtkGroupBox(const std::wstring& text);
};

}  // namespace norvik
